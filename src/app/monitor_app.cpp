#include "app/monitor_app.h"

#include <utility>

#include "app/program.h"
#include "app/shutdown_signals.h"
#include "resources/strings.h"

namespace varnel {

namespace {

QString fromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

MonitorApp::MonitorApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The names fix the profile's location and caption every message box.
  setOrganizationName(fromUtf8(strings::OrganizationName));
  setApplicationName(fromUtf8(strings::AppTitle));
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
