/*
 * Starts and ends the processes behind a mocked D-Bus service and decodes the calls it recorded.
 * startDaemon brings up a bus and gives its address; startMock then runs dbusmock against that
 * address and returns once the service name is owned. Both start their process through startChild,
 * and endChild is the matching way to stop one.
 */
#include "mock_bus.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

namespace varnel::test::mock_bus {

namespace {

// Applies to each stage apart: starting the process may take this long, and waiting for its
// address or name as long again.
constexpr int StartTimeoutMs = 10000;

}  // namespace

// The modifier runs in the child between fork and exec, and the death signal it sets stays in
// force across the exec. The kernel ties that signal to the thread that started the child, so that
// thread has to outlive it.
bool startChild(QProcess& p, const QString& program, const QStringList& args) {
  p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  p.start(program, args);
  return p.waitForStarted(StartTimeoutMs);
}

void endChild(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  kill(static_cast<pid_t>(p.processId()), SIGCONT);  // a stopped process cannot act on SIGTERM
  p.terminate();
  // Three seconds to end by itself, then SIGKILL, and a second wait so that the process is reaped.
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(3000);
  }
}

QString startDaemon(QProcess& daemon, const QString& address) {
  QStringList args{QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")};
  if (!address.isEmpty()) args << QStringLiteral("--address=") + address;
  daemon.setStandardErrorFile(QProcess::nullDevice());
  if (!startChild(daemon, QStringLiteral("dbus-daemon"), args)) return {};
  const QDeadlineTimer deadline(StartTimeoutMs);
  // Data may arrive in pieces, so this waits for a whole line; on expiry readLine finds none and
  // the result is empty.
  while (!daemon.canReadLine() && !deadline.hasExpired()) {
    daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  // Once it prints its address it is listening.
  return QString::fromUtf8(daemon.readLine()).trimmed();
}

bool startMock(QProcess& service, const QDBusConnection& bus, const char* addressVariable,
               const QString& address, const QStringList& arguments, const QString& name,
               const QString& logPath) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(addressVariable), address);
  service.setProcessEnvironment(env);
  // The mock logs every call on its output.
  service.setStandardOutputFile(logPath.isEmpty() ? QProcess::nullDevice() : logPath);
  service.setStandardErrorFile(QProcess::nullDevice());
  // Debian's python3, which sees Debian's dbusmock; the first on PATH may not.
  if (!startChild(service, QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments)) {
    return false;
  }
  const QDeadlineTimer deadline(StartTimeoutMs);
  // Asks the bus every 20 ms. A service that has already exited ends the wait at once, without
  // using up the timeout.
  while (!bus.interface()->isServiceRegistered(name).value()) {
    if (deadline.hasExpired() || service.state() == QProcess::NotRunning) return false;
    QThread::msleep(20);
  }
  return true;
}

std::vector<QVariantList> recordedCalls(const QVariant& calls) {
  std::vector<QVariantList> out;
  const auto array = calls.value<QDBusArgument>();
  array.beginArray();
  while (!array.atEnd()) {
    // Each record is a time followed by the arguments; the time is read just to get past it.
    quint64 when = 0;
    QVariantList args;
    array.beginStructure();
    array >> when >> args;
    array.endStructure();
    out.push_back(args);
  }
  array.endArray();
  return out;
}

}  // namespace varnel::test::mock_bus
