/*
 * Turns presses on the tray icon into showing the monitor or a menu, and menu choices into posted
 * commands. A right press only sets the pending flag and posts a request; showTrayMenu later opens
 * the menu and clears the flag. A panel-drawn menu skips that path, but both end in choose.
 */
#include "monitor/tray.h"

namespace varnel {

TrayMenuEntries trayMenuEntries(bool lineUp, bool dialogOpen) {
  TrayMenuEntries entries{};
  for (std::size_t i = 0; i < TrayMenu.size(); ++i) {
    const MenuItem& item = TrayMenu[i];
    const bool grayedLine = item.command == (lineUp ? command::connect : command::hangUpItem);
    entries[i] = {item.command, item.text, item.command != 0 && !grayedLine && !dialogOpen};
  }
  return entries;
}

const IconPicture& trayPictureFor(int pixels) {
  // The first match is the smallest only while the table runs from small to large.
  for (const IconPicture& picture : TrayIconPictures) {
    if (picture.size >= pixels) return picture;
  }
  return TrayIconPictures.back();
}

int TrayLogic::onTrayNotify(std::uint32_t iconId, TrayMouse mouse, Tick now) {
  if (iconId != TrayIconId || mouse == TrayMouse::other) return 0;
  if (secondPressOfDoubleClick(mouse, now)) return 0;
  if (mouse == TrayMouse::leftPress) {
    side_.showMonitor();
  } else {
    trayMenuPending_ = true;
    side_.postMenuRequest();
  }
  return 0;
}

bool TrayLogic::secondPressOfDoubleClick(TrayMouse mouse, Tick now) {
  // With doubleClickMs_ at 400, left presses at 1000, 1300 and 1500 act, are swallowed and act
  // again.
  const bool second = mouse == lastPress_ && now - lastPressTick_ < doubleClickMs_;
  // The press after a double-click starts afresh.
  lastPress_ = second ? TrayMouse::other : mouse;
  lastPressTick_ = now;
  return second;
}

void TrayLogic::showTrayMenu() {
  if (trayMenuPending_ && !side_.dialogOpen()) {
    // lineUp is read once: the graying stays as it was when the menu opened.
    const TrayMenuEntries entries = trayMenuEntries(flags_.lineUp.load() != 0, false);
    choose(entries, side_.trackMenu(entries));
  }
  // Cleared even when a dialog kept the menu shut, so that request is dropped.
  trayMenuPending_ = false;
}

TrayMenuEntries TrayLogic::panelMenuOpening() {
  panelEntries_ = trayMenuEntries(flags_.lineUp.load() != 0, side_.dialogOpen());
  return panelEntries_;
}

void TrayLogic::panelMenuChosen(std::uint32_t command) {
  choose(panelEntries_, command);
}

void TrayLogic::choose(const TrayMenuEntries& entries, std::uint32_t command) {
  for (const TrayMenuEntry& e : entries) {
    // Separators carry 0, as does a menu closed without a choice.
    if (command != 0 && e.command == command && e.enabled) {
      side_.postCommand(command);
      return;
    }
  }
}

}  // namespace varnel
