#include "app/display_check.h"
#include "app/monitor_app.h"
#include "app/platform.h"
#include "app/session_bus.h"
#include "app/shutdown_signals.h"
#include "app/window_system.h"
#include "framework/clock.h"

int main(int argc, char** argv) {
  // Before Qt starts any thread, so that every thread leaves these signals to the monitor's.
  varnel::ShutdownSignals::block();
  if (!varnel::checkDisplay()) return 1;
  varnel::choosePlatform();
  varnel::useOnlyAnAnnouncedSessionBus();
  // The program takes nothing from its command line, and Qt would act on options such as
  // -platform or -session: it sees only the program's name (its environment variables work).
  char name[] = "varnel";
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : name, nullptr};
  varnel::MonitorApp app(qtArgc, qtArgv);
  varnel::SystemClock clock;
  return app.run(varnel::machinePlatform(clock));
}
