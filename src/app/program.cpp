/*
 * Brings timer ticks, window commands and line events together on the monitor's thread and hands
 * them to the controller, the windows or the line. Line events start on the watcher's thread and
 * cross over through Qt's event queue. Once destroy has run, destroyed_ turns away whatever still
 * arrives.
 */
#include "app/program.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QTimerEvent>
#include <utility>

namespace varnel {

namespace {

// A type Qt hands out, so that it cannot clash with another's.
const auto LineEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedLineEvent final : public QEvent {
 public:
  explicit PostedLineEvent(LineEvent n) : QEvent(LineEventType), lineEvent(n) {}
  const LineEvent lineEvent;
};

// Each transition once the monitor has taken it, for following the program from outside
// (QT_LOGGING_RULES="varnel.line.info=true"); silent unless asked for.
Q_LOGGING_CATEGORY(lineLog, "varnel.line", QtWarningMsg)

const char* nameOf(LineEvent::Kind kind) {
  // With no default case, the compiler can warn when a kind is added without a name.
  switch (kind) {
    case LineEvent::Kind::LineUp:
      return "LineUp";
    case LineEvent::Kind::LineDown:
      return "LineDown";
    case LineEvent::Kind::NetUp:
      return "NetUp";
    case LineEvent::Kind::NetDown:
      return "NetDown";
  }
  return "?";
}

}  // namespace

Program::Program(Platform platform) : platform_(std::move(platform)) {
  profile_.removeLeftovers();
  remote_.setAnswerListener(&notices_);
  remote_.setErrorLog(&errorLog_);
  window_.setTrayIcon(tray_);
  notifier_.setFallback(&tray_);
  tray_.watchRightPresses(window_);
}

// notices_ is declared after remote_ and so destroyed before it; remote_ must not be left holding
// a pointer to it.
Program::~Program() {
  remote_.setAnswerListener(nullptr);
  remote_.setErrorLog(nullptr);
}

void Program::create() {
  controller_.startUp();
}

// The first call decides the ending and later ones do nothing. The flag is set before the
// shutdown, so a call made from within it returns at once.
void Program::destroy(SessionEnd ending) {
  if (destroyed_) return;
  destroyed_ = true;
  controller_.shutDown(ending);
}

void Program::end() {
  destroy();
  QCoreApplication::exit(0);
}

// postEvent may be called from another thread and takes ownership of the event; customEvent gets
// it later on this object's thread.
void Program::post(LineEvent n) {
  QCoreApplication::postEvent(this, new PostedLineEvent(n));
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
    case command::advanced:
      commands_.advancedCommand();
      break;
    case command::history:
      historyWindow_.open();
      break;
    case command::hangUpButton:
    case command::hangUpItem:
      // The history hears who asked before the line is told to go down.
      history_.hangUpAsked(SessionEnd::user);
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
  if (destroyed_) return;
  // Copied before the tick, which may move the date: only the comparison afterwards shows that a
  // period ended.
  const DateKey next = state_.period.ResetDayNext;
  controller_.onTick();
  if (state_.period.ResetDayNext != next) {
    historyWindow_.reread();  // a period ended
  } else {
    historyWindow_.showLiveTotals();
  }
}

void Program::customEvent(QEvent* event) {
  // Whatever the watcher posts while the monitor is shutting down is never handled.
  if (event->type() == LineEventType && !destroyed_) {
    // The type number registered for PostedLineEvent is what makes this cast valid.
    const LineEvent e = static_cast<PostedLineEvent*>(event)->lineEvent;
    controller_.handle(e);
    qCInfo(lineLog, "%s", nameOf(e.kind));
    // The call that ended is in the history now.
    if (e.kind == LineEvent::Kind::LineDown || e.kind == LineEvent::Kind::NetDown) {
      historyWindow_.reread();
    }
  }
}

}  // namespace varnel
