// The monitor's non-visual logic: start-up, the one-second tick, the four connection
// notifications and shutdown. Runs on the monitor's thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "accounting/display_texts.h"
#include "framework/clock.h"
#include "history/history_recorder.h"
#include "monitor/idle_rule.h"
#include "monitor/limit_notices.h"
#include "monitor/monitor_state.h"
#include "store/settings_store.h"
#include "watch/connection_watcher.h"
#include "watch/line_control.h"
#include "watch/watcher_control.h"

namespace varnel {

inline constexpr std::uint32_t TickTimerId = 104;
inline constexpr std::uint32_t TickIntervalMs = 1000;

// The one-second timer of the monitor.
class TickTimer {
 public:
  virtual ~TickTimer() = default;
  // Gives the timer's identifier, 0 when it could not be started.
  virtual int startTimer(std::uint32_t id, std::uint32_t intervalMs) = 0;
  virtual void killTimer(int timerId) = 0;
};

// What the controller asks of the monitor window and the tray icon.
class WindowSide {
 public:
  virtual ~WindowSide() = default;
  virtual void refreshTexts(const DisplayTexts& texts) = 0;
  virtual void enableDisconnectButton(bool enabled) = 0;
  virtual void addTrayIcon() = 0;
  virtual void removeTrayIcon() = 0;
  virtual void showClosingNotice() = 0;
  virtual void destroyClosingNotice() = 0;
  // The window's outer left and top edge.
  virtual WindowPos windowPosition() = 0;
};

class MonitorController {
 public:
  struct Parts {
    Clock& clock;
    SettingsStore& store;
    ConnectionFlags& flags;
    WatcherControl& watcher;
    LineControl& line;
    WindowSide& window;
    TickTimer& timer;
    // Told after each tick; none for a monitor that tells the user nothing.
    LimitNotices* notices = nullptr;
    // Told of each session, reset and hang-up at the limit; none for a monitor that keeps no
    // usage history.
    HistoryRecorder* history = nullptr;
    // The idle hang-up; none for a monitor without it.
    IdleRule* idle = nullptr;
    // Names each session's connection in the history; none, and they go unnamed.
    RemoteAccess* remote = nullptr;
  };

  MonitorController(MonitorState& state, Parts parts) : s_(state), p_(parts) {}

  void startUp();
  void onTick();
  // Each at the tick at which the watcher saw the transition, not the tick of its handling.
  // `connection`: the first connection at that moment, whose name the history keeps.
  void onLineUp(Tick seenAt, std::optional<ConnectionHandle> connection = std::nullopt);
  void onLineDown(Tick seenAt);
  void onNetUp(Tick seenAt, std::optional<ConnectionHandle> connection = std::nullopt);
  void onNetDown(Tick seenAt);
  void handle(LineEvent e);
  // `ending` tells the history why a call still running closes: the exit command or a signal.
  void shutDown(SessionEnd ending = SessionEnd::exit);

 private:
  bool lineUp() const { return p_.flags.lineUp.load() != 0; }
  bool netUp() const { return p_.flags.netUp.load() != 0; }
  // A session that closed at `at` goes into the history, after its total was stored.
  void recordClose(LineKind kind, Tick at, std::optional<SessionEnd> ending = std::nullopt);
  void recordOpen(LineKind kind, Tick at, std::optional<ConnectionHandle> connection);
  void showDuration(std::uint32_t seconds, std::string& text) const {
    formatDuration(s_.FmtTime, seconds, text);
  }

  MonitorState& s_;
  Parts p_;
};

}  // namespace varnel
