// A NetworkManager stand-in for tests: a private bus and python3-dbusmock's networkmanager
// template on it, started and torn down by the test itself. The bus address is exported as
// DBUS_SYSTEM_BUS_ADDRESS, so code under test that takes the system bus finds the mock; tests
// that make their own connection use address().
//
// Active connections are named by the number that ends their object path
// (/org/freedesktop/NetworkManager/ActiveConnection/<name>).
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "mock_bus.h"

namespace varnel::test {

// How a state change is announced, as the real service does (Both) or not at all (None: a lost
// signal).
enum class Announce { Both, PropertiesChanged, StateChanged, None };

inline std::ostream& operator<<(std::ostream& os, Announce a) {
  static const char* const names[] = {"Both", "PropertiesChanged", "StateChanged", "None"};
  return os << names[static_cast<int>(a)];
}

class NmMock {
 public:
  NmMock();
  ~NmMock();
  NmMock(const NmMock&) = delete;
  NmMock& operator=(const NmMock&) = delete;

  // Starts the bus and the service; false when either did not come up within a few seconds.
  bool start();
  // Ends the service and the bus, thawing a frozen service first. Safe to call at any time.
  void stop();
  // The service alone: gone and back, as when it restarts.
  bool startService();
  void stopService();
  // SIGSTOP / SIGCONT of the service: it keeps its name but answers nothing.
  bool freeze();
  bool thaw();
  // Ends the bus daemon under everyone's feet.
  void killBus();
  // A new bus daemon at the same address, and the service on it.
  bool restartBus();

  // From now on every message the bus daemon handles is logged, in the order it handles them: a
  // client's messages, calls to the daemon itself included, in the order that client sent them.
  // A bus started later is watched from its start.
  bool watchBus();
  struct BusCall {
    QString sender;  // the client's unique name
    QString member;
    QStringList args;  // the string arguments
  };
  // The method calls of the bus watched now, oldest first.
  std::vector<BusCall> busCalls() const;

  const QString& address() const { return address_; }
  static QString activePath(const QString& name);

  // Adds a stored profile of `type` and an active connection of it in `state`. A Bluetooth
  // profile's kind is `bluetoothType` ("dun" or "panu").
  bool addDialUp(const QString& name, const QString& type, std::uint32_t state,
                 const QString& bluetoothType = {});
  // An active connection of `profile` comes up straight after the service next answers a read
  // of the list of active connections, that answer still without it: a line that comes up the
  // moment a watcher reads, which only the signals that follow can tell of.
  bool addActiveAfterListRead(const QString& name, const QString& profile, std::uint32_t state);
  // The same line comes up while the service answers that read, and the answer, still without
  // it, goes out after the signals that tell of it: the order in which QtDBus may hand a busy
  // client the two, whatever order the service sent them in.
  bool addActiveBeforeListAnswer(const QString& name, const QString& profile, std::uint32_t state);
  bool setState(const QString& name, std::uint32_t state, Announce how = Announce::Both);
  bool remove(const QString& name);
  // Sends, without waiting for any answer, what ends a failed attempt: deactivated, then gone.
  void failAttempt(const QString& name);
  // Rewrites the manager's list of active connections in this order.
  bool setActiveOrder(const QStringList& names);
  // A stored profile; returns its object path, or an empty string.
  QString addProfile(const QString& id, const QString& type, quint64 lastUsed,
                     const QString& bluetoothType = {});
  // The profile's settings are refused from now on, as another user's private profile is.
  bool refuseSettings(const QString& profile);
  // DeactivateConnection / ActivateConnection answer with this error from now on; a hang-up
  // only for the active connection `only` when one is named, the others going as before.
  bool refuseDeactivate(const QString& errorName, const QString& message, const QString& only = {});
  bool refuseActivate(const QString& errorName, const QString& message);
  // An active connection of a stored profile.
  bool addActive(const QString& name, const QString& profile, std::uint32_t state);
  // A dial-up connection as addDialUp makes it, on a device of its own named `device` whose
  // traffic goes through `ipInterface` (a modem's serial port and its ppp0). Returns the device's
  // object path, or an empty string.
  QString addDialUpOnDevice(const QString& name, const QString& type, std::uint32_t state,
                            const QString& device, const QString& ipInterface);

  // Object paths passed to DeactivateConnection / ActivateConnection, oldest call first.
  QStringList deactivateCalls();
  QStringList activateCalls();
  // Whether a client has read the properties of active connection `name` since the service
  // started or the last forgetReads(): the sign that a watcher has seen it.
  bool activeRead(const QString& name) const;
  // Whether a client has read the manager's list of active connections since then: the sign
  // that a watcher is up.
  bool listRead() const;
  // Reads until now count no more, for a test that keeps the service of the one before.
  void forgetReads();

 private:
  bool call(const QString& path, const QString& iface, const QString& method,
            const QVariantList& args, QVariantList* results = nullptr);
  void send(const QString& path, const QString& iface, const QString& method,
            const QVariantList& args);
  QStringList firstPathArguments(const QString& method);
  bool startBus();
  bool startMonitor();
  QString busLogPath() const { return dir_.filePath(QStringLiteral("bus.log")); }
  bool logged(const QString& line) const;
  QString logPath() const { return dir_.filePath(QStringLiteral("served.log")); }
  qint64 readsFrom_ = 0;

  QTemporaryDir dir_;
  QString address_;
  QString connectionName_;
  std::unique_ptr<QDBusConnection> bus_;
  QProcess daemon_;
  QProcess service_;
  QProcess monitor_;
  bool watchingBus_ = false;
};

}  // namespace varnel::test
