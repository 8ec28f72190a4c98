// The program: it builds the state, the controller and every service they reach, and wires them
// together, on the monitor's thread. Timer events run the tick; the watcher's notifications
// arrive as posted events.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>

#include "app/platform.h"
#include "dialogs/dialogs_qt.h"
#include "dialogs/history_window.h"
#include "dialogs/monitor_commands.h"
#include "framework/clock.h"
#include "framework/error_log.h"
#include "framework/notifier.h"
#include "framework/notifier_qt.h"
#include "framework/qt_message_box.h"
#include "history/history_recorder.h"
#include "history/sqlite_history_store.h"
#include "monitor/idle_rule.h"
#include "monitor/limit_notices.h"
#include "monitor/monitor_controller.h"
#include "monitor/monitor_state.h"
#include "monitor/monitor_window.h"
#include "monitor/qt_tray.h"
#include "store/qsettings_profile.h"
#include "store/settings_store.h"
#include "watch/connection_watcher.h"
#include "watch/interface_counters.h"
#include "watch/line_control.h"
#include "watch/merged_remote_access.h"
#include "watch/nm_remote_access.h"
#include "watch/pppd_remote_access.h"

namespace varnel {

// The one-second timer on a QObject, whose timerEvent then runs the tick. Qt hands out its own
// identifiers; the one asked for is only a name.
class QtTickTimer final : public TickTimer {
 public:
  explicit QtTickTimer(QObject& target) : target_(target) {}
  int startTimer(std::uint32_t, std::uint32_t intervalMs) override {
    return target_.startTimer(static_cast<int>(intervalMs));
  }
  void killTimer(int timerId) override {
    if (timerId != 0) target_.killTimer(timerId);
  }

 private:
  QObject& target_;
};

class Program final : public QObject, public LineEventPoster, public CommandTarget {
 public:
  explicit Program(Platform platform);
  ~Program() override;

  // What the window's creation runs: the start-up; the window initialisation follows when the
  // window is first needed.
  void create();
  // What the window's destruction runs; `ending` tells the history why a running call closed.
  void destroy(SessionEnd ending = SessionEnd::exit);
  // The program's end, as the exit command's last step: the destruction, then the end of the
  // event loop, nested loops included. A window that only hides on close cannot refuse it.
  void end();

  // LineEventPoster, called on the watcher thread.
  void post(LineEvent n) override;

  // The message table of the window's commands: its buttons, the tray menu and the dialogs
  // come here. Nothing is handled once the shutdown has begun.
  void command(std::uint32_t id) override;

  MonitorWindow& window() { return window_; }
  HistoryWindow& historyWindow() { return historyWindow_; }

 protected:
  void timerEvent(QTimerEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  const Platform platform_;
  Clock& clock_ = platform_.clock;
  StderrLog errorLog_;
  QSettingsProfile profile_{platform_.profilePath, errorLog_};
  SettingsStore store_{profile_};
  // Opens its file at the first session that ends, or the first look: never while idle.
  SqliteHistoryStore historyStore_{platform_.historyPath, errorLog_};
  HistoryRecorder history_{historyStore_};
  ConnectionFlags flags_;
  NmRemoteAccess nm_{platform_.systemBusAddress};
  PppdRemoteAccess pppd_{pppdOptions(platform_)};
  // The links of both sources, first the one seen first.
  MergedRemoteAccess remote_{nm_, pppd_};
  QtMessageBox messages_;
  MonitorState state_;
  MonitorWindow window_{state_, store_, messages_, *this};
  QtTray tray_{state_.trayMenuPending,
               flags_,
               clock_,
               {[this] { window_.showMonitor(); }, [this](std::uint32_t id) { command(id); }}};
  QtTickTimer timer_{*this};
  LineControl line_{remote_, clock_, state_.lastHangUpTick};
  // The tray icon is the notifier's fallback where no notification service answers.
  DesktopNotifier notifier_{QDBusConnection::sessionBus()};
  LimitNotices notices_{remote_, notifier_, errorLog_};
  SysfsInterfaceCounters counters_{platform_.sysRoot};
  IdleRule idle_{remote_, counters_, errorLog_};
  // Declared after everything it uses, so it is gone before they are.
  ConnectionWatcher watcher_{remote_, flags_, *this, clock_, messages_};
  MonitorController controller_{state_,
                                {clock_, store_, flags_, watcher_, line_, window_, timer_,
                                 &notices_, &history_, &idle_, &remote_}};
  // The exit, settings and 詳細設定 commands, with their dialogs over the window; the exit's last
  // step is the end.
  QtCommandHost commandHost_{messages_, [this] { return &window_.ensureBuilt(); },
                             [this] { end(); }};
  MonitorCommands commands_{state_,
                            {clock_, store_, line_, window_, messages_, commandHost_, &history_}};
  // Made the first time it is opened; until then it costs an empty window.
  HistoryWindow historyWindow_{{historyStore_, state_, clock_, profile_, messages_}, nullptr};
  bool destroyed_ = false;

  // Commands 1 and 1006, for the exit command and the settings dialog.
  void exitCommand();
  void settingsCommand();
};

}  // namespace varnel
