#include "monitor/monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimerEvent>

namespace varnel {

namespace {

constexpr auto NotificationEventType = static_cast<QEvent::Type>(QEvent::User + 1224);

class NotificationEvent final : public QEvent {
 public:
  explicit NotificationEvent(Notification n) : QEvent(NotificationEventType), notification(n) {}
  const Notification notification;
};

}  // namespace

Monitor::Monitor() : profile_(defaultProfilePath()), remote_(QDBusConnection::systemBus()) {}

Monitor::~Monitor() = default;

void Monitor::create() {
  controller_.startUp();
  window_.initialise(state_, store_);
}

void Monitor::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  controller_.shutDown();
}

void Monitor::command(std::uint32_t id) {
  if (destroyed_) return;
  if (id == IdConnect) line_.connect();
  if (id == IdHangUp) line_.hangUp();
}

void Monitor::post(Notification n) {
  QCoreApplication::postEvent(this, new NotificationEvent(n));
}

void Monitor::timerEvent(QTimerEvent*) {
  if (!destroyed_) controller_.onTick();
}

void Monitor::customEvent(QEvent* event) {
  // Whatever the watcher posts while the monitor is shutting down is never handled.
  if (event->type() == NotificationEventType && !destroyed_) {
    controller_.handle(static_cast<NotificationEvent*>(event)->notification);
  }
}

}  // namespace varnel
