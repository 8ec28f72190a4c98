// The tray icon and its menu on QSystemTrayIcon. Qt speaks StatusNotifierItem when a host is
// registered on the session bus and uses the XEmbed tray otherwise; either way it embeds the icon
// again by itself when a tray appears later or restarts.
#pragma once

#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/clock.h"
#include "framework/notifier_qt.h"
#include "monitor/tray.h"

namespace varnel {

// Icon 151 at every size a tray asks for, each drawn from its own picture.
QIcon trayIconImage();

// A built-in picture as an image, its bytes read in place.
QImage iconImage(const IconPicture& picture);

class QtTray final : public QObject, public TrayIcon, public TraySide, public TrayMessage {
 public:
  struct Handlers {
    std::function<void()> showMonitor;
    // The monitor's command dispatcher.
    std::function<void(std::uint32_t)> command;
  };

  QtTray(bool& trayMenuPending, const ConnectionFlags& flags, Clock& clock, Handlers handlers);
  ~QtTray() override;

  void addTrayIcon() override;
  void removeTrayIcon() override;
  // Right presses in `window` reach showTrayMenu as well, which opens no menu for them.
  void watchRightPresses(QWidget& window);

  void showMonitor() override { handlers_.showMonitor(); }
  void postMenuRequest() override;
  std::uint32_t trackMenu(const TrayMenuEntries& entries) override;
  void postCommand(std::uint32_t command) override;
  bool dialogOpen() override;

  // Where no notification service answers, the message shows at the icon.
  bool showMessage(const QString& summary, const QString& body) override {
    return showTrayMessage(icon_.get(), summary, body);
  }

 protected:
  void customEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onActivated(QSystemTrayIcon::ActivationReason reason);
  void onPanelMenuAboutToShow();

  Clock& clock_;
  Handlers handlers_;
  TrayLogic logic_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  // Only when the panel draws the menu itself; the XEmbed menu is built at each opening.
  std::unique_ptr<QMenu> panelMenu_;
};

}  // namespace varnel
