/*
 * Runs a private session bus and a mock notification service on it as two child processes, and
 * reads back the Notify calls the service received. start() launches the bus, reads its address
 * from the process's output, connects to it and then has startService() launch the service with
 * that address in its environment. The other calls work through that one connection or by signals
 * to the service process. The destructor ends the service before the bus it talks to.
 */
#include "notification_mock.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

namespace varnel::test {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
constexpr int StartTimeoutMs = 10000;

bool startProcess(QProcess& p, const QString& program, const QStringList& args) {
  p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });  // die with the test
  p.start(program, args);
  return p.waitForStarted(StartTimeoutMs);
}

// SIGCONT goes first because a process stopped by freeze() would not act on SIGTERM until it is
// continued. One still running after 3 s is killed. A process that is not running is left alone,
// so the destructor may follow stopService().
void end(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  kill(static_cast<pid_t>(p.processId()), SIGCONT);
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(3000);
  }
}

}  // namespace

NotificationMock::~NotificationMock() {
  end(service_);
  end(daemon_);
  if (bus_) {
    // Qt keeps a connection open while a QDBusConnection still refers to it, so the handle goes
    // before the name is disconnected.
    bus_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
  }
}

bool NotificationMock::start() {
  daemon_.setStandardErrorFile(QProcess::nullDevice());
  if (!startProcess(daemon_, QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")})) {
    return false;
  }
  const QDeadlineTimer deadline(StartTimeoutMs);
  // The address may arrive in pieces, so this waits for a whole line; the one deadline covers all
  // the waits together.
  while (!daemon_.canReadLine() && !deadline.hasExpired()) {
    daemon_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) return false;
  // Qt's connection names are shared by the whole process, and connecting under a name in use
  // gives back the old connection. The address in the name keeps two mocks apart.
  connectionName_ = QStringLiteral("notification-mock-driver ") + address_;
  bus_ =
      std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, connectionName_));
  return bus_->isConnected() && startService();
}

bool NotificationMock::startService() {
  // The service inherits the test's environment except for the bus address, which would otherwise
  // lead it to the user's own session bus.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
  service_.setProcessEnvironment(env);
  service_.setStandardOutputFile(QProcess::nullDevice());
  service_.setStandardErrorFile(QProcess::nullDevice());
  if (!startProcess(service_, QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                     QStringLiteral("notification_daemon")})) {
    return false;
  }
  const QDeadlineTimer deadline(StartTimeoutMs);
  // A started interpreter is not yet a service: it is ready once it owns the name on the bus.
  while (!bus_->interface()->isServiceRegistered(Service).value()) {
    if (deadline.hasExpired() || service_.state() == QProcess::NotRunning) return false;
    QThread::msleep(20);
  }
  return true;
}

// Returns once the bus has dropped the name, or after 10 s, so that a notification sent next finds
// no owner.
void NotificationMock::stopService() {
  end(service_);
  const QDeadlineTimer deadline(StartTimeoutMs);
  while (bus_ && bus_->interface()->isServiceRegistered(Service).value() &&
         !deadline.hasExpired()) {
    QThread::msleep(20);
  }
}

// A stopped process keeps its bus connection and its name, so callers still find the service but
// get no answer until thaw().
bool NotificationMock::freeze() {
  return kill(static_cast<pid_t>(service_.processId()), SIGSTOP) == 0;
}

bool NotificationMock::thaw() {
  return kill(static_cast<pid_t>(service_.processId()), SIGCONT) == 0;
}

// An empty result can mean no calls, no connection, or a call that failed or took more than 3 s,
// as it would while the service is frozen.
std::vector<NotifyCall> NotificationMock::notifyCalls() {
  std::vector<NotifyCall> out;
  if (!bus_) return out;
  auto message = QDBusMessage::createMethodCall(
      Service, QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
  message << QStringLiteral("Notify");
  const QDBusMessage reply = bus_->call(message, QDBus::Block, 3000);
  if (reply.type() != QDBusMessage::ReplyMessage) return out;
  // The reply is an array of structures, each a time and the list of arguments. The time is read
  // just to get past it.
  const auto calls = reply.arguments().value(0).value<QDBusArgument>();
  calls.beginArray();
  while (!calls.atEnd()) {
    quint64 when = 0;
    QVariantList args;
    calls.beginStructure();
    calls >> when >> args;
    calls.endStructure();
    // Indexes follow the arguments of Notify; number 5, the actions, is left out. value() gives a
    // default for an argument that is not there.
    out.push_back({args.value(0).toString(), args.value(1).toUInt(), args.value(2).toString(),
                   args.value(3).toString(), args.value(4).toString(),
                   qdbus_cast<QVariantMap>(args.value(6)), args.value(7).toInt()});
  }
  calls.endArray();
  return out;
}

}  // namespace varnel::test
