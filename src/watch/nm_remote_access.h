// The dial-up connections as NetworkManager on the system bus sees them.
//
// The watcher must not make D-Bus round trips, so this backend keeps a snapshot of the active
// connections (NmSnapshot) that NetworkManager's signals keep current on the thread that owns
// the object (the monitor's); enumerate() and status() only read it, from any thread, and a
// change listener hears of every change they would show. Everything is read when the service
// appears and after a reconnect to the bus; after that only new connections are read, and a rare
// safety read of the list and of the dial-up connections' states covers a lost signal.
//
// The backend makes its own connection to the bus, so that it can make a new one when the bus
// goes away; until then, and while the service does not answer, it tries again with a growing
// pause.
//
// The object must outlive every thread that calls it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "watch/nm_rules.h"
#include "watch/nm_snapshot.h"
#include "watch/remote_access.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace varnel {

struct NmOptions {
  // Every call gives up after this long, so a frozen service never holds anyone up for long.
  int callTimeoutMs = 500;
  // The safety read against lost signals.
  int safetyIntervalMs = 5 * 60 * 1000;
  // The pause before a new connection to a lost bus, or a new read of a service that did not
  // answer: the first, doubled after each failure up to the last.
  int retryFirstMs = 1000;
  int retryLastMs = 60 * 1000;
  // Connections read at once; the rest wait their turn, so that a machine with many active
  // connections (containers, VPNs) is not answered with all their properties at the same time.
  std::size_t entryReadsAtOnce = 8;
};

class NmRemoteAccess final : public QObject, public RemoteAccess {
  Q_OBJECT

 public:
  // `busAddress`: the system bus's, as systemBusAddress() gives it, or a test's private bus.
  explicit NmRemoteAccess(QString busAddress, NmOptions options = {}, QObject* parent = nullptr);
  ~NmRemoteAccess() override;

  // The address of the system bus: $DBUS_SYSTEM_BUS_ADDRESS, or the well-known socket.
  static QString systemBusAddress();

  // Any thread; read the snapshot only.
  Enumeration enumerate() override;
  ConnectionStatus status(ConnectionHandle handle) override;
  // The active connection's Id, as its first read found it.
  ConnectionName nameOf(ConnectionHandle handle) override;
  // The owning thread; each sends its request and returns at once.
  void hangUp(ConnectionHandle handle) override;
  // Activates the most recently used stored dial-up profile, unless a dial-up connection is
  // already up: activating a profile that is active would redial it. The listener hears when
  // there is none, or no NetworkManager, and when the service refuses or does not answer.
  void attemptConnect() override;
  void setAnswerListener(AnswerListener* listener) override;
  bool setChangeListener(ChangeListener* listener) override;
  // The owning thread. The IP interface of the connection's device (IpInterface, or Interface
  // where that is empty), read once per connection: nothing until the service has answered, and
  // an empty name where it has no device or the read failed.
  std::optional<std::string> interfaceOf(ConnectionHandle handle) override;

  // The owning thread: the safety read.
  void safetyRead();

 private slots:
  void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
  void onManagerPropertiesChanged(const QDBusMessage& message);
  void onActivePropertiesChanged(const QDBusMessage& message);
  void onActiveStateChanged(const QDBusMessage& message);
  void onDisconnected();

 private:
  void openBus();
  // Connects (or disconnects) the signals that keep the snapshot current.
  void subscribe(bool on);
  // Calls in the current generation; replies from an older one are dropped.
  void callAsync(const QDBusMessage& message, std::function<void(const QDBusMessage&)> onReply);
  void readList(bool rereadAll);
  void applyList(const QStringList& paths, bool rereadAll);
  // Reads one connection when its turn comes; entryDone() ends its turn, whatever it found.
  void queueEntry(const QString& path);
  void startEntries();
  void entryDone();
  void loadEntry(const QString& path);
  void loadBluetooth(ConnectionHandle handle, const QString& path, const QString& profile);
  void readState(ConnectionHandle handle, const QString& path);
  // A failed read of one object: unreachable service, or this object alone.
  void entryFailed(ConnectionHandle handle, const QString& path, const QDBusMessage& reply);
  void serviceFailed(const QDBusMessage& reply);
  void scheduleRetry();
  void retry();
  void searchProfiles(const QStringList& profiles);
  void finishConnect(const nm::ConnectChoice& choice);
  void changed(bool what);

  QString address_;
  QString connectionName_;
  std::uint32_t connections_ = 0;  // made so far, for unique names
  QDBusConnection bus_;
  NmOptions options_;
  QDBusServiceWatcher* serviceWatcher_;
  QTimer safetyTimer_;
  QTimer retryTimer_;
  nm::RetryPause retryPause_;
  bool connectPending_ = false;
  // The lists of active connections the signals brought, counted so that a read's answer can
  // tell whether one came in while it was under way.
  std::uint64_t signalledLists_ = 0;
  // The connection whose interface was asked for, and the answer, none until it is in.
  std::optional<ConnectionHandle> interfaceAsked_;
  std::optional<std::string> interface_;
  AnswerListener* answerListener_ = nullptr;
  ChangeListener* changeListener_ = nullptr;
  NmSnapshot snapshot_;
  nm::ReadQueue entryReads_;
};

}  // namespace varnel
