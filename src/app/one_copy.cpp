#include "app/one_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <cerrno>
#include <cstring>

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

// What a later copy writes on the socket, and what the holder answers once its window is shown.
constexpr char ShowRequest[] = "show\n";
constexpr char ShownReply[] = "shown\n";
// A later copy writes its line as it connects; one that does not is not waited for long, since
// the holder's thread waits for it.
constexpr int RequestTimeoutMs = 100;

// The socket's address, or false when the path does not fit in one.
bool unixAddress(const QByteArray& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  return true;
}

// Waits for `events` on `fd` until `deadline`; whether they came.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
    if (ready > 0) return (entry.revents & events) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Reads one line from `fd`; whether it is `expected`, whole, before `deadline`.
bool readLine(int fd, const char* expected, const QDeadlineTimer& deadline) {
  QByteArray line;
  const qsizetype want = static_cast<qsizetype>(std::strlen(expected));
  char buffer[16];
  while (line.size() < want) {
    if (!waitFor(fd, POLLIN, deadline)) return false;
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    line.append(buffer, static_cast<qsizetype>(got));
  }
  return line == expected;
}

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
  listening_.reset();
  if (listenFd_ >= 0) close(listenFd_);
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
  listenOnSocket();
  return true;
}

// Under the lock no other copy listens there: a socket left by one that was killed goes. Without
// the socket this copy still runs; a later one then finds no answer and says so.
bool OneCopy::listenOnSocket() {
  const QByteArray path = socketPath().toLocal8Bit();
  sockaddr_un address;
  if (!unixAddress(path, address)) return false;
  unlink(path.constData());
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return false;
  // The mode of the socket's inode is the bound file's (less the umask): the owner's only.
  if (fchmod(listenFd_, S_IRUSR | S_IWUSR) != 0 ||
      bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, SOMAXCONN) != 0) {
    close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  listening_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
  QObject::connect(listening_.get(), &QSocketNotifier::activated, [this] { acceptRequests(); });
  return true;
}

void OneCopy::acceptRequests() {
  for (;;) {
    const int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (readLine(connection, ShowRequest, QDeadlineTimer(RequestTimeoutMs))) {
      showRequested();
      send(connection, ShownReply, std::strlen(ShownReply), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(connection);
  }
}

bool OneCopy::askToShow() {
  if (onBus_) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Interface, Path, Interface, ShowMonitor);
    return bus_.call(call, QDBus::Block, ShowTimeoutMs).type() == QDBusMessage::ReplyMessage;
  }
  // The holder listens right after it takes the lock; a copy that started with it may come in
  // between.
  sockaddr_un address;
  if (!unixAddress(socketPath().toLocal8Bit(), address)) return false;
  const QDeadlineTimer deadline(ShowTimeoutMs);
  while (!deadline.hasExpired()) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const bool shown =
          send(fd, ShowRequest, std::strlen(ShowRequest), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(std::strlen(ShowRequest)) &&
          readLine(fd, ShownReply, deadline);
      close(fd);
      return shown;
    }
    close(fd);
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
