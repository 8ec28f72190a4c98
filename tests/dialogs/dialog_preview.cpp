// Opens the settings dialog on sample values, with "time-entry" its time entry over it, with
// "password" the password dialog, or with "advanced" 詳細設定, and leaves them open for a
// screenshot. Not a test;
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
  if (argc > 1 && std::strcmp(argv[1], "advanced") == 0) {
    varnel::AdvancedData data = varnel::advancedData({600, 1024, 5400, 10, 0, "600,60"});
    varnel::AdvancedDialog advanced(data, messages, nullptr);
    advanced.doModal();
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
