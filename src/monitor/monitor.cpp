/*
 * Ties the monitor's logic to Qt's event loop. Timer events become controller ticks, line events
 * given to post() come back through customEvent(), and command() sends each command id to the
 * window, the line or the command handler. The calls share destroyed_: once destroy() has set it,
 * ticks, line events and commands are dropped.
 */
#include "monitor/monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimerEvent>

namespace varnel {

namespace {

constexpr auto LineEventType = static_cast<QEvent::Type>(QEvent::User + 1224);

class PostedLineEvent final : public QEvent {
 public:
  explicit PostedLineEvent(LineEvent n) : QEvent(LineEventType), lineEvent(n) {}
  const LineEvent lineEvent;
};

}  // namespace

Monitor::Monitor()
    : profile_(defaultProfilePath(), errorLog_), nm_(NmRemoteAccess::systemBusAddress()) {
  profile_.removeLeftovers();
  remote_.setHangUpListener(&notices_);
  remote_.setErrorLog(&errorLog_);
  window_.setTrayIcon(tray_);
  notifier_.setFallback(&tray_);
  tray_.watchRightPresses(window_);
}

Monitor::~Monitor() {
  // The destructor's body runs before the members are destroyed, so remote_ lets go of the
  // listener and the log while both still exist.
  remote_.setHangUpListener(nullptr);
  remote_.setErrorLog(nullptr);
}

void Monitor::create() {
  controller_.startUp();
}

void Monitor::destroy() {
  if (destroyed_) return;
  // Set before shutDown() runs, so that a second destroy(), or an event delivered during the
  // shutdown, does not enter the controller again.
  destroyed_ = true;
  controller_.shutDown();
}

void Monitor::post(LineEvent n) {
  // Qt takes ownership of the event and delivers it later on this object's thread; postEvent() may
  // be called from any thread.
  QCoreApplication::postEvent(this, new PostedLineEvent(n));
}

void Monitor::command(std::uint32_t id) {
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

void Monitor::exitCommand() {
  commands_.exitCommand();
}

void Monitor::settingsCommand() {
  commands_.settingsCommand();
}

// The timer's id is not looked at: any timer started on this object counts as a tick.
void Monitor::timerEvent(QTimerEvent*) {
  if (!destroyed_) controller_.onTick();
}

void Monitor::customEvent(QEvent* event) {
  // Whatever the watcher posts while the monitor is shutting down is never handled.
  if (event->type() == LineEventType && !destroyed_) {
    controller_.handle(static_cast<PostedLineEvent*>(event)->lineEvent);
  }
}

}  // namespace varnel
