// The dial-up connections as NetworkManager on the system bus sees them.
//
// The watcher polls every 200 ms, so the poll must not make D-Bus round trips: this backend keeps
// a snapshot of the active connections that NetworkManager's signals keep current on the thread
// that owns the object (the monitor's), and enumerate() and status() only read it, from any
// thread. The whole set is read again when the service appears and on a slow timer, which also
// corrects the snapshot when a signal was lost and notices a service that stopped answering.
//
// Handles are the number that ends an active connection's object path
// (/org/freedesktop/NetworkManager/ActiveConnection/<n>). NetworkManager hands these out in
// increasing order, so the smallest handle is the oldest connection: the "first" one.
//
// The object must outlive every thread that calls it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "watch/remote_access.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace varnel {

struct NmOptions {
  // Every call gives up after this long, so a frozen service never holds anyone up for long.
  int callTimeoutMs = 500;
  // The safety interval of the full read.
  int refreshIntervalMs = 5000;
};

// Return codes of enumerate() and status(); 0 is success.
namespace NmError {
// The service is absent, has not answered the last full read, or has not been read yet.
inline constexpr std::uint32_t Unavailable = 1;
// A new active connection is still being read, so the count is not known yet.
inline constexpr std::uint32_t Incomplete = 2;
inline constexpr std::uint32_t TooManyConnections = 3;
// status(): no such connection, or its state could not be read.
inline constexpr std::uint32_t NoSuchConnection = 4;
}  // namespace NmError

// Connection.Active State 2: activated.
inline constexpr std::uint32_t NmStateActivated = 2;

class NmRemoteAccess final : public QObject, public RemoteAccess {
  Q_OBJECT

 public:
  explicit NmRemoteAccess(const QDBusConnection& bus, NmOptions options = {},
                          QObject* parent = nullptr);
  ~NmRemoteAccess() override;

  // Any thread; read the snapshot only.
  Enumeration enumerate() override;
  ConnectionStatus status(ConnectionHandle handle) override;
  // The owning thread; each makes short calls.
  void hangUp(ConnectionHandle handle) override;
  // Activates the most recently used stored dial-up profile, unless a dial-up connection is
  // already up: activating a profile that is active would redial it.
  void attemptConnect() override;

  // The owning thread: reads the whole set again.
  void refresh();

 private slots:
  void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
  void onManagerPropertiesChanged(const QDBusMessage& message);
  void onActivePropertiesChanged(const QDBusMessage& message);
  void onActiveStateChanged(const QDBusMessage& message);

 private:
  struct Entry {
    QString path;
    bool loaded = false;  // its properties have been read
    bool dialUp = false;
    bool stateKnown = false;
    std::uint32_t state = 0;
  };

  // Connects (or disconnects) the signals that keep the snapshot current.
  void subscribe(bool on);
  void callAsync(const QDBusMessage& message, std::function<void(const QDBusMessage&)> onReply);
  void applyActiveList(const QStringList& paths, bool rereadAll);
  void loadEntry(const QString& path);
  void applyEntryProperties(const QString& path, const QVariantMap& properties);
  void applyState(const QString& path, std::uint32_t state);
  void dropEntry(const QString& path);
  void markFailed();
  void resetSnapshot();
  bool dialUpActive();

  QDBusConnection bus_;
  NmOptions options_;
  QDBusServiceWatcher* serviceWatcher_;
  QTimer refreshTimer_;
  // Counts appearances of the service; replies to calls made before the latest are ignored.
  std::uint64_t generation_ = 0;

  // The snapshot. Written on the owning thread, read from any.
  std::mutex mutex_;
  std::map<ConnectionHandle, Entry> entries_;
  bool listKnown_ = false;  // the set of active connections has been read
  bool failed_ = false;     // the last full read did not get through
};

}  // namespace varnel
