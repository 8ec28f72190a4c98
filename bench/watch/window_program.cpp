// The program with its monitor window in use, for the window rows of the idle benchmark: the
// program's own application and program objects on the machine's platform, as main makes them,
// with the window shown as a click on the tray icon shows it.
//
//   watch_window shown     the window stays shown
//   watch_window opened    the window is shown once, then hidden for good
#include <QTimer>
#include <cstring>

#include "app/monitor_app.h"
#include "app/platform.h"
#include "app/program.h"
#include "app/session_bus.h"
#include "framework/clock.h"
#include "resources/commands.h"

int main(int argc, char** argv) {
  const bool opened = argc > 1 && std::strcmp(argv[1], "opened") == 0;
  varnel::useOnlyAnAnnouncedSessionBus();
  int qtArgc = 1;
  varnel::MonitorApp app(qtArgc, argv);
  varnel::SystemClock clock;
  varnel::Program program(varnel::machinePlatform(clock));
  program.create();
  program.command(varnel::command::showMonitor);
  if (opened) {
    QTimer::singleShot(1000, &app, [&program] { program.window().hideMonitor(); });
  }
  const int code = app.exec();
  program.destroy();
  return code;
}
