#include "monitor/monitor_app.h"

int main(int argc, char** argv) {
  varnel::MonitorApp app(argc, argv);
  return app.run();
}
