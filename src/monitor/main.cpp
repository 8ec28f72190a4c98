#include "monitor/display_check.h"
#include "monitor/monitor_app.h"
#include "monitor/platform.h"
#include "monitor/session_bus.h"
#include "monitor/shutdown_signals.h"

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
  return app.run();
}
