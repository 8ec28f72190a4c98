#include "app/monitor_app.h"

#include <QDBusConnection>
#include <cstdio>
#include <utility>

#include "app/one_copy.h"
#include "app/program.h"
#include "app/shutdown_signals.h"
#include "base/qt_text.h"
#include "resources/commands.h"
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
  // Claimed once the profile is in place, so that the copy that holds the claim can serve it.
  OneCopy oneCopy(QDBusConnection::sessionBus(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
  if (!oneCopy.claim()) {
    // Nothing started yet: this copy leaves the profile and the line to the running one.
    program_.reset();
    const bool shown = oneCopy.askToShow();
    std::fputs(shown ? strings::AlreadyRunning : strings::AlreadyRunningNoAnswer, stderr);
    return shown ? 0 : 1;
  }
  oneCopy.onShowRequested([this] { program_->command(command::showMonitor); });
  program_->create();
  // A signal ends the program the way the exit command does, without asking for the password.
  const ShutdownSignals shutdownSignals([this] { program_->end(); });
  const int code = exec();
  // After the exit command this does nothing: only a signal ends the loop without it.
  program_->destroy(SessionEnd::signal);
  program_.reset();
  return code;
}

}  // namespace varnel
