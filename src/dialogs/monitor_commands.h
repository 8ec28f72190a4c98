// The commands behind the password gate: exit (command 1) and settings (command 1006), with
// applySettings, the steps that put confirmed settings into effect. Runs on the monitor's
// thread; every dialog it opens runs a nested event loop, in which further commands may run.
#pragma once

#include <string>

#include "dialogs/advanced_exchange.h"
#include "dialogs/settings_exchange.h"
#include "framework/clock.h"
#include "framework/message_box.h"
#include "history/history_recorder.h"
#include "monitor/monitor_controller.h"
#include "monitor/monitor_state.h"
#include "store/settings_store.h"
#include "watch/line_control.h"

namespace varnel {

// What the commands ask of the monitor window they run on.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // Opens the password dialog modally. True when it ended with OK; `entry` then holds the
  // typed text, which the caller wipes.
  virtual bool runPasswordDialog(std::string& entry) = 0;
  // Opens the settings dialog modally on `data`; true when it ended with OK.
  virtual bool runSettingsDialog(SettingsData& data) = 0;
  // Opens 詳細設定 modally on `data`; true when it ended with OK.
  virtual bool runAdvancedDialog(AdvancedData& data) = 0;
  // Destroys the monitor window: shutDown runs, the open dialogs close, and the program ends
  // once control is back in the event loop.
  virtual void destroyWindow() = 0;
  // True once destroyWindow has run, also from a command nested in a dialog of this one.
  virtual bool windowDestroyed() const = 0;
};

// The settings dialog's values as the monitor holds them now.
SettingsData settingsData(const MonitorState& state);

struct ApplyParts {
  Clock& clock;
  SettingsStore& store;
  WindowSide& window;
  // Hears each total the user changed; none for a monitor without a usage history.
  HistoryRecorder* history = nullptr;
};

// Puts the values of a settings dialog closed with OK into effect. `opened` is what the dialog
// was opened with: a total the user left as it was shown keeps the live total, which a session
// that closed or a reset that fell due meanwhile may have changed. Wipes a typed password.
void applySettings(const SettingsData& opened, SettingsData& confirmed, MonitorState& state,
                   ApplyParts parts);

class MonitorCommands {
 public:
  struct Parts {
    Clock& clock;
    SettingsStore& store;
    LineControl& line;
    WindowSide& window;
    MessageBox& messages;
    CommandHost& host;
    HistoryRecorder* history = nullptr;
  };

  MonitorCommands(MonitorState& state, Parts parts) : s_(state), p_(parts) {}

  // Passes at once without a password; else asks once, and refuses on cancel or a wrong entry.
  bool passwordGate();
  // Refused within the hang-up guard, then the gate, then the window's destruction.
  void exitCommand();
  // The gate, the settings dialog on a copy of the values, and applySettings on its OK.
  void settingsCommand();
  // The gate, 詳細設定 on the values in force, and on its OK the changed values stored and in
  // force from the next tick on.
  void advancedCommand();

 private:
  MonitorState& s_;
  Parts p_;
};

}  // namespace varnel
