/*
 * Sends a notification as an asynchronous D-Bus call and turns to the tray fallback when the bus
 * is not connected or the call fails. notify() returns before the reply, so a failed call reaches
 * fallBack() later, through the event loop.
 */
#include "framework/notifier_qt.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "base/qt_text.h"
#include "resources/strings.h"

namespace varnel {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");


}  // namespace

bool showTrayMessage(QSystemTrayIcon* icon, const QString& summary, const QString& body) {
  if (icon == nullptr || !icon->isVisible() || !QSystemTrayIcon::supportsMessages()) return false;
  icon->showMessage(summary, body, icon->icon());
  return true;
}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, int callTimeoutMs, QObject* parent)
    : QObject(parent), bus_(bus), callTimeoutMs_(callTimeoutMs) {}

void DesktopNotifier::notify(std::string_view summary, std::string_view body) {
  const QString title = toQString(summary);
  const QString text = toQString(body);
  if (!bus_.isConnected()) {
    fallBack(title, text);
    return;
  }
  // The arguments must keep the order and types of the Notify signature: 0u replaces no earlier
  // notification, -1 leaves the expiry to the server.
  auto call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
  // Servers may read the body as markup; the service's words in a reason must stay text.
  call << toQString(strings::AppTitle) << 0u << QString::fromLatin1(IconName) << title
       << text.toHtmlEscaped() << QStringList{}
       << QVariantMap{{QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry)}} << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs_), this);
  // Copies are captured because the caller's views may be gone by the time the reply comes.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, title, text](QDBusPendingCallWatcher* w) {
            // A timeout counts as an error too; the fallback gets the text unescaped.
            if (w->isError()) fallBack(title, text);
            // Deleted later because the watcher is still emitting this signal.
            w->deleteLater();
          });
}

void DesktopNotifier::fallBack(const QString& summary, const QString& body) {
  if (fallback_) fallback_->showMessage(summary, body);
}

}  // namespace varnel
