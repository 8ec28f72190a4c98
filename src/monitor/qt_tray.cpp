#include "monitor/qt_tray.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleHints>
#include <QtMath>

#include "base/qt_text.h"
#include "resources/strings.h"

namespace varnel {

namespace {

// Types Qt hands out, so that none can clash with another's.
const auto MenuRequestType = static_cast<QEvent::Type>(QEvent::registerEventType());
const auto CommandType = static_cast<QEvent::Type>(QEvent::registerEventType());

class CommandEvent final : public QEvent {
 public:
  explicit CommandEvent(std::uint32_t c) : QEvent(CommandType), command(c) {}
  const std::uint32_t command;
};

// Icon 151 from its built-in pixels: reading an image file would load every image plugin of
// Qt's. Each size is drawn from its own picture, and only a picture in use is ever copied.
class TrayIconEngine final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int pixels = qCeil(qMax(rect.width(), rect.height()) * ratio);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, iconImage(trayPictureFor(pixels)));
    painter->restore();
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = qMin(size.width(), size.height());
    return {side, side};
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = qMin(size.width(), size.height());
    if (side <= 0) return {};
    const QImage picture = iconImage(trayPictureFor(side));
    if (picture.width() == side) return QPixmap::fromImage(picture);
    return QPixmap::fromImage(
        picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const IconPicture& picture : TrayIconPictures) {
      sizes.append({picture.size, picture.size});
    }
    return sizes;
  }

  QIconEngine* clone() const override { return new TrayIconEngine; }
};

// The question Qt asks when it picks its protocol: with a StatusNotifierItem host the panel draws
// the menu, and the press that opens it never reaches the program. A short timeout, so that a
// frozen watcher cannot hold the start up.
bool panelDrawsMenu() {
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusMessage get = QDBusMessage::createMethodCall(
      watcher, QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({watcher, QStringLiteral("IsStatusNotifierHostRegistered")});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 1000);
  return reply.type() == QDBusMessage::ReplyMessage &&
         reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Qt's XEmbed tray waits for a tray window of the X11 platform's, even while no tray runs; other
// platforms have no such signal to connect to, and show nothing without a tray of their own.
bool platformCanShowTray() {
  return QSystemTrayIcon::isSystemTrayAvailable() ||
         QGuiApplication::platformName() == QStringLiteral("xcb");
}

void fillMenu(QMenu& menu, const TrayMenuEntries& entries) {
  for (const TrayMenuEntry& e : entries) {
    if (e.command == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(toQString(e.text));
    action->setData(e.command);
    action->setEnabled(e.enabled);
  }
}

}  // namespace

QImage iconImage(const IconPicture& picture) {
  return QImage(picture.pixels, picture.size, picture.size, picture.size * 4,
                QImage::Format_RGBA8888);
}

QIcon trayIconImage() {
  return QIcon(new TrayIconEngine);
}

QtTray::QtTray(bool& trayMenuPending, const ConnectionFlags& flags, Clock& clock, Handlers handlers)
    : clock_(clock),
      handlers_(std::move(handlers)),
      logic_(
          trayMenuPending, flags, *this,
          static_cast<std::uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {}

QtTray::~QtTray() = default;

void QtTray::addTrayIcon() {
  if (icon_) return;
  icon_ = std::make_unique<QSystemTrayIcon>(trayIconImage());
  icon_->setToolTip(toQString(strings::AppTitle));
  if (panelDrawsMenu()) {
    panelMenu_ = std::make_unique<QMenu>();
    fillMenu(*panelMenu_, logic_.panelMenuOpening());
    QObject::connect(panelMenu_.get(), &QMenu::aboutToShow, this, &QtTray::onPanelMenuAboutToShow);
    QObject::connect(panelMenu_.get(), &QMenu::triggered, this,
                     [this](QAction* action) { logic_.panelMenuChosen(action->data().toUInt()); });
    icon_->setContextMenu(panelMenu_.get());
  }
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtTray::onActivated);
  if (platformCanShowTray()) icon_->show();
}

void QtTray::removeTrayIcon() {
  icon_.reset();
  panelMenu_.reset();
}

void QtTray::onActivated(QSystemTrayIcon::ActivationReason reason) {
  TrayMouse mouse = TrayMouse::other;
  if (reason == QSystemTrayIcon::Trigger) mouse = TrayMouse::leftPress;
  // Where the panel draws the menu, the right press is the panel's.
  if (reason == QSystemTrayIcon::Context && !panelMenu_) mouse = TrayMouse::rightPress;
  logic_.onTrayNotify(TrayIconId, mouse, clock_.tick());
}

void QtTray::onPanelMenuAboutToShow() {
  const TrayMenuEntries entries = logic_.panelMenuOpening();
  const QList<QAction*> actions = panelMenu_->actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const TrayMenuEntry& e = entries[static_cast<std::size_t>(i)];
    if (e.command != 0) actions[i]->setEnabled(e.enabled);
  }
}

void QtTray::postMenuRequest() {
  QCoreApplication::postEvent(this, new QEvent(MenuRequestType));
}

std::uint32_t QtTray::trackMenu(const TrayMenuEntries& entries) {
  QMenu menu;
  fillMenu(menu, entries);
  const QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toUInt() : 0;
}

void QtTray::postCommand(std::uint32_t command) {
  QCoreApplication::postEvent(this, new CommandEvent(command));
}

bool QtTray::dialogOpen() {
  return QApplication::activeModalWidget() != nullptr;
}

void QtTray::watchRightPresses(QWidget& window) {
  window.installEventFilter(this);
}

bool QtTray::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    logic_.showTrayMenu();
  }
  return false;  // the press goes on to the window as before
}

void QtTray::customEvent(QEvent* event) {
  // What was queued before the icon went is dropped with it.
  if (!icon_) return;
  if (event->type() == MenuRequestType) {
    logic_.showTrayMenu();
  } else if (event->type() == CommandType) {
    handlers_.command(static_cast<CommandEvent*>(event)->command);
  }
}

}  // namespace varnel
