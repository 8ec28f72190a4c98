#include "app/monitor_app.h"

#include <utility>

#include "app/program.h"
#include "app/shutdown_signals.h"
#include "base/qt_text.h"
#include "resources/strings.h"

namespace varnel {

MonitorApp::MonitorApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The names fix the profile's location and caption every message box.
  setOrganizationName(toQString(strings::OrganizationName));
  setApplicationName(toQString(strings::AppTitle));
  setQuitOnLastWindowClosed(false);
}

MonitorApp::~MonitorApp() = default;

int MonitorApp::run(Platform platform) {
  program_ = std::make_unique<Program>(std::move(platform));
  program_->create();
  // A signal ends the program the way its end always goes, without asking for the password.
  const ShutdownSignals shutdownSignals([this] { quit(); });
  const int code = exec();
  program_->destroy();
  program_.reset();
  return code;
}

}  // namespace varnel
