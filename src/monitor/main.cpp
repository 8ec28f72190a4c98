#include "monitor/monitor_app.h"
#include "monitor/platform.h"

int main(int argc, char** argv) {
  varnel::choosePlatform();
  varnel::MonitorApp app(argc, argv);
  return app.run();
}
