// The program with its monitor window in use, for the window rows of the idle benchmark: the
// monitor object of the real program in an application set up as the program sets up its own,
// with the window shown as a click on the tray icon shows it.
//
//   watch_window shown     the window stays shown
//   watch_window opened    the window is shown once, then hidden for good
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "monitor/monitor.h"
#include "resources/strings.h"

int main(int argc, char** argv) {
  const bool opened = argc > 1 && std::strcmp(argv[1], "opened") == 0;
  // As the program does without an announced session bus: no bus is started for it.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
  }
  QApplication app(argc, argv);
  app.setOrganizationName(QString::fromUtf8(varnel::strings::OrganizationName.data(),
                                            varnel::strings::OrganizationName.size()));
  app.setApplicationName(
      QString::fromUtf8(varnel::strings::AppTitle.data(), varnel::strings::AppTitle.size()));
  app.setQuitOnLastWindowClosed(false);
  varnel::Monitor monitor;
  monitor.create();
  monitor.command(varnel::command::showMonitor);
  if (opened) {
    QTimer::singleShot(1000, &app, [&monitor] { monitor.window().hideMonitor(); });
  }
  const int code = app.exec();
  monitor.destroy();
  return code;
}
