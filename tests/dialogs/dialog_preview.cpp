// Opens the settings dialog on the longest values of its fields, with "time-entry" its time
// entry over it (999 hours 59 minutes 59 seconds), or with "password" the password dialog, and
// leaves them open for a screenshot. Not a test;
// tests/dialogs/screenshots.sh runs it.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "accounting/types.h"
#include "dialogs/dialogs_qt.h"
#include "dialogs/settings_exchange.h"
#include "framework/qt_message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Varnel"));
  const bool timeEntry = argc > 1 && std::strcmp(argv[1], "time-entry") == 0;
  varnel::QtMessageBox messages;
  if (argc > 1 && std::strcmp(argv[1], "password") == 0) {
    varnel::PasswordDialog password(messages, nullptr);
    QTimer::singleShot(300, [] { QTest::keyClicks(QApplication::focusWidget(), "secret"); });
    password.doModal();
    return 0;
  }

  // The longest value of every field, so that the pictures show whether each fits.
  varnel::SettingsData data;
  data.AdvTimeI = varnel::MaxSeconds;
  data.AdvTimeP = varnel::MaxSeconds;
  data.FmtTime = 2;
  data.ObsTime = 1;
  data.HangUpTime = varnel::MaxSeconds;
  data.passwordText = varnel::startingPasswordField("");
  data.ResetDay = varnel::ResetDayMax;
  data.TotalTimeI = varnel::MaxSeconds;
  data.TotalTimeP = varnel::MaxSeconds;

  varnel::SettingsDialog dialog(data, messages, nullptr);
  QTimer::singleShot(300, &dialog, [&] {
    // A new password of the most characters it may have.
    QTest::keyClicks(dialog.control(varnel::SettingsControl::Password), "password");
    if (timeEntry) dialog.command(varnel::SettingsControl::HangUpTimeButton);
  });
  dialog.doModal();
  return 0;
}
