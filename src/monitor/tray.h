// The tray icon's logic, on the monitor's thread: what a mouse event over the icon does, and the
// menu that a right press on it asks for. The platform sits behind TraySide.
#pragma once

#include <array>
#include <cstdint>

#include "base/time_types.h"
#include "resources/icons/icon_pixels.h"
#include "resources/tray_menu.h"
#include "watch/connection_watcher.h"

namespace varnel {

inline constexpr std::uint32_t TrayIconId = 11224;

// The mouse events over the icon that matter; moves, releases, the middle button and the like
// arrive as `other`.
enum class TrayMouse { leftPress, rightPress, other };

struct TrayMenuEntry {
  std::uint32_t command;  // 0: separator
  std::string_view text;
  bool enabled;
};
using TrayMenuEntries = std::array<TrayMenuEntry, TrayMenu.size()>;

// Menu 132 as it opens: by lineUp exactly one of connect and hang up is grayed. While one of the
// program's dialogs is open the menu offers nothing, so every entry is grayed.
TrayMenuEntries trayMenuEntries(bool lineUp, bool dialogOpen);

// The picture of icon 151 to draw in a square of `pixels` device pixels: the smallest that is at
// least as large, so that it is only ever scaled down, else the largest.
const IconPicture& trayPictureFor(int pixels);

// The icon in the notification area, as the monitor's start-up and shutdown add and remove it.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void addTrayIcon() = 0;
  virtual void removeTrayIcon() = 0;
};

class TraySide {
 public:
  virtual ~TraySide() = default;
  virtual void showMonitor() = 0;
  // Queues the menu request for the monitor's thread, behind what is already queued.
  virtual void postMenuRequest() = 0;
  // Opens the menu at the pointer's current position and returns once it has closed: the chosen
  // command, or 0 when it was closed without a choice.
  virtual std::uint32_t trackMenu(const TrayMenuEntries& entries) = 0;
  // Queues a command for the monitor's handlers.
  virtual void postCommand(std::uint32_t command) = 0;
  // A modal dialog of the program is open.
  virtual bool dialogOpen() = 0;
};

class TrayLogic {
 public:
  // trayMenuPending is a field of the monitor's state. A press of the same button that follows
  // the last one within doubleClickMs is the second half of a double-click: an XEmbed icon
  // already reports it so, but a StatusNotifierItem panel passes every press on as it comes.
  TrayLogic(bool& trayMenuPending, const ConnectionFlags& flags, TraySide& side,
            std::uint32_t doubleClickMs)
      : trayMenuPending_(trayMenuPending),
        flags_(flags),
        side_(side),
        doubleClickMs_(doubleClickMs) {}

  // A mouse event over icon `iconId` at `now`; gives 0.
  int onTrayNotify(std::uint32_t iconId, TrayMouse mouse, Tick now);
  // The handler of the posted request, and of a right press in the monitor window: opens the menu
  // only when the tray asked for it.
  void showTrayMenu();

  // A menu that the panel draws itself: its entries as it opens, and the entry chosen from it.
  TrayMenuEntries panelMenuOpening();
  void panelMenuChosen(std::uint32_t command);

 private:
  bool secondPressOfDoubleClick(TrayMouse mouse, Tick now);
  void choose(const TrayMenuEntries& entries, std::uint32_t command);

  bool& trayMenuPending_;
  const ConnectionFlags& flags_;
  TraySide& side_;
  const std::uint32_t doubleClickMs_;
  TrayMouse lastPress_ = TrayMouse::other;
  Tick lastPressTick_ = 0;
  TrayMenuEntries panelEntries_ = trayMenuEntries(false, true);
};

}  // namespace varnel
