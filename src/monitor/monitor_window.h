// The monitor window: template 102 through the builder, the real WindowSide of the controller.
// It exists hidden from the start and is shown only by showMonitor; closing it in any way hides
// it. Its controls, font and place are made when it is first needed (shown, an owner of a
// dialog, its position asked for, the closing notice), so that a monitor left in the tray for
// hours costs what an empty window costs; it then shows the texts and the hang-up button as
// they were last set.
// While shown it stays above ordinary windows and has its own taskbar entry. Its buttons, F1
// (the About box: window managers keep the window menu to themselves) and the cancel keys all
// go to the monitor's command dispatcher.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>

#include "framework/message_box.h"
#include "framework/template_dialog.h"
#include "monitor/monitor_controller.h"
#include "monitor/monitor_state.h"
#include "monitor/tray.h"
#include "resources/commands.h"
#include "store/settings_store.h"

namespace varnel {

// Where the window's commands go: the monitor's message table.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual void command(std::uint32_t id) = 0;
};

class MonitorWindow final : public TemplateDialog, public WindowSide {
 public:
  MonitorWindow(MonitorState& state, SettingsStore& store, MessageBox& messages,
                CommandTarget& commands);
  ~MonitorWindow() override;

  // The window initialisation on first need; the window itself, for a dialog to be owned by.
  MonitorWindow& ensureBuilt();

  // WindowSide
  void refreshTexts(const DisplayTexts& texts) override;
  void enableDisconnectButton(bool enabled) override;
  // The tray icon comes with its own adapter, set once before the start-up.
  void setTrayIcon(TrayIcon& tray) { tray_ = &tray; }
  void addTrayIcon() override {
    if (tray_) tray_->addTrayIcon();
  }
  void removeTrayIcon() override {
    if (tray_) tray_->removeTrayIcon();
  }
  void showClosingNotice() override;
  void destroyClosingNotice() override;
  WindowPos windowPosition() override;

  void showMonitor();
  void hideMonitor();
  // The About box, modal over this window; returns when it is closed.
  void showAboutBox();

  // Buttons and keys: to the dispatcher.
  void command(int id) override;

 protected:
  bool initDialog() override;
  void moved() override;

 private:
  void restorePosition();

  MonitorState& state_;
  SettingsStore& store_;
  CommandTarget& commands_;
  QPointer<TemplateDialog> notice_;
  bool frameClamped_ = false;
  bool hangUpEnabled_ = false;
  // What the six fields were last given (empty in the template), so that an unchanged tick
  // costs six comparisons.
  std::array<std::string, 6> shown_;
  TrayIcon* tray_ = nullptr;
};

}  // namespace varnel
