// The window side of a monitor that has no window yet: it keeps the stored position so that
// shutdown writes back what it read, and shows nothing.
#pragma once

#include "monitor/monitor_controller.h"
#include "monitor/monitor_state.h"
#include "store/settings_store.h"

namespace varnel {

class HeadlessWindow final : public WindowSide {
 public:
  // The window initialisation: restores the stored position.
  void initialise(MonitorState& state, SettingsStore& store) {
    position_ = store.loadWindowPos();
    state.positionRestored = true;
  }

  void refreshTexts(const DisplayTexts&) override {}
  void enableDisconnectButton(bool) override {}
  void addTrayIcon() override {}
  void removeTrayIcon() override {}
  void showClosingNotice() override {}
  void destroyClosingNotice() override {}
  WindowPos windowPosition() override { return position_; }

 private:
  WindowPos position_;
};

}  // namespace varnel
