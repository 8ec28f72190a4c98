// A desktop notification service for tests: a private session bus and python3-dbusmock's
// notification_daemon template on it, started and torn down by the test itself. Code under test
// reaches it through address() (or DBUS_SESSION_BUS_ADDRESS, for a child process).
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace varnel::test {

// One Notify call as the service received it.
struct NotifyCall {
  QString appName;
  quint32 replacesId = 0;
  QString icon;
  QString summary;
  QString body;
  QVariantMap hints;
  int timeout = 0;
};

class NotificationMock {
 public:
  NotificationMock() = default;
  ~NotificationMock();
  NotificationMock(const NotificationMock&) = delete;
  NotificationMock& operator=(const NotificationMock&) = delete;

  // The bus and the service; false when either did not come up within a few seconds.
  bool start();
  bool startService();
  void stopService();
  // SIGSTOP / SIGCONT of the service: it keeps its name but answers nothing.
  bool freeze();
  bool thaw();

  const QString& address() const { return address_; }
  // A connection of the test's own to the private bus; only after start().
  QDBusConnection bus() const { return *bus_; }

  // Every Notify call so far, oldest first.
  std::vector<NotifyCall> notifyCalls();

 private:
  QString address_;
  QString connectionName_;
  std::unique_ptr<QDBusConnection> bus_;
  QProcess daemon_;
  QProcess service_;
};

}  // namespace varnel::test
