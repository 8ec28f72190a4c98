// The pieces every python3-dbusmock stand-in on a private bus is made of: child processes that
// die with the test, a bus daemon of its own, the mock service on it, and the calls it recorded.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace varnel::test::mock_bus {

// Starts a child that dies with the test, even when the test crashes.
bool startChild(QProcess& p, const QString& program, const QStringList& args);
// Ends a child, a stopped one too.
void endChild(QProcess& p);
// Starts a bus daemon, listening at `address` when one is given; gives the address it listens
// on, or nothing when it did not come up.
QString startDaemon(QProcess& daemon, const QString& address = {});
// Starts dbusmock with `arguments`, with `addressVariable` naming the bus at `address`, and waits
// until `name` has an owner on `bus`. The mock's log of every call it served, property reads
// included, goes to `logPath` when one is given.
bool startMock(QProcess& service, const QDBusConnection& bus, const char* addressVariable,
               const QString& address, const QStringList& arguments, const QString& name,
               const QString& logPath = {});
// The arguments of each call in the answer to the mock's GetMethodCalls, oldest first.
std::vector<QVariantList> recordedCalls(const QVariant& calls);

}  // namespace varnel::test::mock_bus
