#include "app/one_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QThread>
#include <cerrno>

namespace varnel {

namespace {

const QString Path = QStringLiteral("/com/quillfen/varnel");
const QString Interface = QString::fromLatin1(OneCopyId);
const QString ShowMonitor = QStringLiteral("ShowMonitor");

// The bus answers at once; a copy asked to show its window answers once it is shown, which a
// busy start may hold up for a while.
constexpr int BusTimeoutMs = 1000;
constexpr int ShowTimeoutMs = 5000;

// DBUS_NAME_FLAG_DO_NOT_QUEUE, and the replies of RequestName that make the caller the owner.
constexpr unsigned DoNotQueue = 4;
constexpr unsigned PrimaryOwner = 1;
constexpr unsigned AlreadyOwner = 4;

}  // namespace

// The method on the bus. It may be called on QtDBus's own thread: the window is shown on the
// monitor's, and the caller answered after that.
class OneCopy::BusObject final : public QDBusVirtualObject {
 public:
  explicit BusObject(OneCopy& owner) : owner_(owner) {}

  QString introspect(const QString&) const override {
    return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"/></interface>")
        .arg(Interface, ShowMonitor);
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != Interface || message.member() != ShowMonitor) return false;
    message.setDelayedReply(true);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, message, connection] {
          owner_.showRequested();
          connection.send(message.createReply());
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  OneCopy& owner_;
};

OneCopy::OneCopy(QDBusConnection sessionBus, QString runtimeDir)
    : bus_(std::move(sessionBus)), runtimeDir_(std::move(runtimeDir)) {}

OneCopy::~OneCopy() {
  if (busObject_) bus_.unregisterObject(Path);
  server_.reset();
  if (lockFd_ >= 0) close(lockFd_);
}

bool OneCopy::claim() {
  bool claimed = false;
  if (claimOnBus(claimed)) return claimed;
  return claimLock();
}

// False when the bus gives no answer either way, so that the lock decides.
bool OneCopy::claimOnBus(bool& claimed) {
  if (!bus_.isConnected()) return false;
  // The object first, so that whoever finds the name finds the method too.
  busObject_ = std::make_unique<BusObject>(*this);
  if (!bus_.registerVirtualObject(Path, busObject_.get(), QDBusConnection::SingleNode)) {
    busObject_.reset();
    return false;
  }
  QDBusMessage request = QDBusMessage::createMethodCall(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName");
  request << Interface << DoNotQueue;
  const QDBusMessage reply = bus_.call(request, QDBus::Block, BusTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    bus_.unregisterObject(Path);
    busObject_.reset();
    return false;
  }
  onBus_ = true;
  const unsigned answer = reply.arguments().front().toUInt();
  claimed = answer == PrimaryOwner || answer == AlreadyOwner;
  if (!claimed) {
    bus_.unregisterObject(Path);
    busObject_.reset();
  }
  return true;
}

bool OneCopy::claimLock() {
  if (runtimeDir_.isEmpty()) return true;
  const QByteArray lockPath = (runtimeDir_ + '/' + Interface + ".lock").toLocal8Bit();
  lockFd_ = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder that takes no lock guards nothing, and this copy runs as it would without one.
  if (lockFd_ < 0) return true;
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(lockFd_);
    lockFd_ = -1;
    return !held;
  }
  // Under the lock no other copy listens there: a socket left by one that was killed goes.
  QLocalServer::removeServer(socketPath());
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      socket->disconnectFromServer();
      socket->deleteLater();
      showRequested();
    }
  });
  server_->listen(socketPath());
  return true;
}

bool OneCopy::askToShow() {
  if (onBus_) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Interface, Path, Interface, ShowMonitor);
    return bus_.call(call, QDBus::Block, ShowTimeoutMs).type() == QDBusMessage::ReplyMessage;
  }
  // The holder listens right after it takes the lock; a copy that started with it may come in
  // between.
  const QDeadlineTimer deadline(ShowTimeoutMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return true;
    QThread::msleep(50);
  }
  return false;
}

QString OneCopy::socketPath() const {
  return runtimeDir_ + '/' + Interface + ".socket";
}

void OneCopy::showRequested() {
  if (show_) show_();
}

}  // namespace varnel
