// Opens the settings dialog on sample values, with "time-entry" its time entry over it, or with
// "password" the password dialog, and leaves them open for a screenshot. Not a test;
// tests/dialogs/screenshots.sh runs it.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "dialogs/dialogs_qt.h"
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

  varnel::SettingsData data;
  data.AdvTimeI = 60;
  data.AdvTimeP = 180;
  data.FmtTime = 2;
  data.ObsTime = 1;
  data.HangUpTime = 36000;
  data.passwordText = varnel::startingPasswordField("set");
  data.ResetDay = 1;
  data.TotalTimeI = 1830;
  data.TotalTimeP = 3600;

  varnel::SettingsDialog dialog(data, messages, nullptr);
  if (timeEntry) {
    QTimer::singleShot(300, &dialog,
                       [&] { dialog.command(varnel::SettingsControl::TotalTimePButton); });
  }
  dialog.doModal();
  return 0;
}
