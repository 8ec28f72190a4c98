#include "app/program.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimerEvent>
#include <utility>

namespace varnel {

namespace {

// A type Qt hands out, so that it cannot clash with another's.
const auto NotificationEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class NotificationEvent final : public QEvent {
 public:
  explicit NotificationEvent(Notification n) : QEvent(NotificationEventType), notification(n) {}
  const Notification notification;
};

}  // namespace

Program::Program(Platform platform) : platform_(std::move(platform)) {
  remote_.setHangUpListener(&notices_);
  window_.setTrayIcon(tray_);
  notifier_.setFallback(&tray_);
  tray_.watchRightPresses(window_);
}

Program::~Program() {
  remote_.setHangUpListener(nullptr);
}

void Program::create() {
  controller_.startUp();
}

void Program::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  controller_.shutDown();
}

void Program::post(Notification n) {
  QCoreApplication::postEvent(this, new NotificationEvent(n));
}

void Program::command(std::uint32_t id) {
  if (destroyed_) return;
  switch (id) {
    case command::exit:
      exitCommand();
      break;
    case command::hideMonitor:
      window_.hideMonitor();
      break;
    case command::about:
      window_.showAboutBox();
      break;
    case command::settings:
      settingsCommand();
      break;
    case command::hangUpButton:
    case command::hangUpItem:
      line_.hangUp();
      break;
    case command::showMonitor:
      window_.showMonitor();
      break;
    case command::connect:
      line_.connect();
      break;
    default:
      break;
  }
}

void Program::exitCommand() {
  commands_.exitCommand();
}

void Program::settingsCommand() {
  commands_.settingsCommand();
}

void Program::timerEvent(QTimerEvent*) {
  if (!destroyed_) controller_.onTick();
}

void Program::customEvent(QEvent* event) {
  // Whatever the watcher posts while the monitor is shutting down is never handled.
  if (event->type() == NotificationEventType && !destroyed_) {
    controller_.handle(static_cast<NotificationEvent*>(event)->notification);
  }
}

}  // namespace varnel
