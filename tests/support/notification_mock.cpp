/*
 * Runs a private bus daemon and a notification service as two child processes, and reads back the
 * Notify calls the service has recorded. start() brings up the daemon, then the test's own
 * connection, then the service, since each step uses the address or connection the one before left
 * in the members. The service can be ended and started again alone while the daemon and that
 * connection stay.
 */
#include "notification_mock.h"

#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

#include "mock_bus.h"

namespace varnel::test {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
constexpr int StartTimeoutMs = 10000;

using mock_bus::endChild;

}  // namespace

// The processes end first, the connection after them. Dropping bus_ releases only this object's
// handle: QtDBus keeps a named connection until disconnectFromBus() is called with its name.
NotificationMock::~NotificationMock() {
  endChild(service_);
  endChild(daemon_);
  if (bus_) {
    bus_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
  }
}

bool NotificationMock::start() {
  address_ = mock_bus::startDaemon(daemon_);
  if (address_.isEmpty()) return false;
  // QtDBus hands back the existing connection when a name is already taken, so the address is part
  // of the name to keep mocks on different buses apart.
  connectionName_ = QStringLiteral("notification-mock-driver ") + address_;
  bus_ =
      std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, connectionName_));
  return bus_->isConnected() && startService();
}

bool NotificationMock::startService() {
  return mock_bus::startMock(service_, *bus_, "DBUS_SESSION_BUS_ADDRESS", address_,
                             {QStringLiteral("--template"), QStringLiteral("notification_daemon")},
                             Service);
}

void NotificationMock::stopService() {
  endChild(service_);
  // The bus may list the name a little longer than the process lives. Waiting until it is gone,
  // for 10 s at most, keeps a following startService() from meeting the old registration.
  const QDeadlineTimer deadline(StartTimeoutMs);
  while (bus_ && bus_->interface()->isServiceRegistered(Service).value() &&
         !deadline.hasExpired()) {
    QThread::msleep(20);
  }
}

bool NotificationMock::freeze() {
  return kill(static_cast<pid_t>(service_.processId()), SIGSTOP) == 0;
}

bool NotificationMock::thaw() {
  return kill(static_cast<pid_t>(service_.processId()), SIGCONT) == 0;
}

std::vector<NotifyCall> NotificationMock::notifyCalls() {
  std::vector<NotifyCall> out;
  if (!bus_) return out;
  auto message = QDBusMessage::createMethodCall(
      Service, QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
  message << QStringLiteral("Notify");
  const QDBusMessage reply = bus_->call(message, QDBus::Block, 3000);
  // An error reply, such as the timeout after 3 s with a frozen service, gives the same empty list
  // as no calls at all.
  if (reply.type() != QDBusMessage::ReplyMessage) return out;
  for (const QVariantList& args : mock_bus::recordedCalls(reply.arguments().value(0))) {
    // Argument 5 of Notify, the actions, is left out, hence the step from 4 to 6.
    out.push_back({args.value(0).toString(), args.value(1).toUInt(), args.value(2).toString(),
                   args.value(3).toString(), args.value(4).toString(),
                   qdbus_cast<QVariantMap>(args.value(6)), args.value(7).toInt()});
  }
  return out;
}

}  // namespace varnel::test
