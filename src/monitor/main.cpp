#include "monitor/monitor_app.h"
#include "monitor/shutdown_signals.h"

int main(int argc, char** argv) {
  // Before Qt starts any thread, so that every thread leaves these signals to the monitor's.
  varnel::ShutdownSignals::block();
  varnel::MonitorApp app(argc, argv);
  return app.run();
}
