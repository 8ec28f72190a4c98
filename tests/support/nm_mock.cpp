#include "nm_mock.h"

#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "mock_bus.h"

namespace varnel::test {

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString MockIface = QStringLiteral("org.freedesktop.DBus.Mock");
// The object that takes the mock's own control calls, such as AddMethod, AddActiveConnection and
// SetProperty.
const QString MainPath = QStringLiteral("/org/freedesktop");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString ActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// Has to end in the name startService() gives to AddEthernetDevice: FailAttempt and remove() name
// this device when they take a connection away.
const QString Device = QStringLiteral("/org/freedesktop/NetworkManager/Devices/mock_Ethernet1");
// Bounds each blocking call, so a frozen or dead service makes a test fail after 3 s and not hang.
constexpr int CallTimeoutMs = 3000;

using Settings = QMap<QString, QVariantMap>;

// Makes Qt send the value as the D-Bus type "v"; a bare QVariant argument would go out as the type
// of its contents.
QVariant dbusVariant(const QVariant& v) {
  return QVariant::fromValue(QDBusVariant(v));
}

}  // namespace

NmMock::NmMock() {
  // Qt can marshal the nested map that addProfile() sends, "a{sa{sv}}" on the bus, once its type
  // is registered.
  qDBusRegisterMetaType<Settings>();
}

NmMock::~NmMock() {
  stop();
}

// The template's objects are found by name: the name given to AddActiveConnection is the last part
// of the path, so "a" is at /org/freedesktop/NetworkManager/ActiveConnection/a.
QString NmMock::activePath(const QString& name) {
  return QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/") + name;
}

bool NmMock::start() {
  // A fixed socket, without the daemon's id in the address, so that a new daemon can take over.
  if (!dir_.isValid()) return false;
  address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
  // Points the system bus of this whole process at the private daemon. It has to be set before the
  // code under test first connects to the system bus.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
  return startBus() && startService();
}

// Brings up a new daemon and a new service at the same address. Profiles, active connections and
// refusals set up before are gone with the old service and have to be added again.
bool NmMock::restartBus() {
  stop();
  // Clears away a socket file the old daemon may have left, so that the new one creates its own at
  // this path.
  QFile::remove(dir_.filePath(QStringLiteral("bus")));
  return startBus() && startService();
}

bool NmMock::startBus() {
  if (mock_bus::startDaemon(daemon_, address_).isEmpty()) return false;
  // The monitor comes up before the driver's connection and the service, so the log also has their
  // first messages.
  if (watchingBus_ && !startMonitor()) return false;

  // Qt keeps its connections by name, so the address is part of it: two mocks in one process get
  // separate connections.
  connectionName_ = QStringLiteral("nm-mock-driver ") + address_;
  bus_ =
      std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, connectionName_));
  return bus_->isConnected();
}

// Starts the service and then adds the methods the template lacks. Each AddMethod call gives an
// interface, a name, the input and output signatures and a Python body, in which args holds the
// arguments of the call. The first step that fails ends the setup with false.
bool NmMock::startService() {
  readsFrom_ = 0;  // the new service's log starts empty
  if (!mock_bus::startMock(service_, *bus_, "DBUS_SYSTEM_BUS_ADDRESS", address_,
                           {QStringLiteral("--system"), QStringLiteral("--template"),
                            QStringLiteral("networkmanager")},
                           Service, logPath())) {
    return false;
  }
  // The template's DeactivateConnection removes the connection from every device, so it needs
  // one device to act at all.
  if (!call(MainPath, MockIface, QStringLiteral("AddEthernetDevice"),
            {QStringLiteral("mock_Ethernet1"), QStringLiteral("eth0"), 100})) {
    return false;
  }
  // Ends an attempt in one go, as the service does: deactivated, announced, gone.
  if (!call(MainPath, MockIface, QStringLiteral("AddMethod"),
            {MockIface, QStringLiteral("FailAttempt"), QStringLiteral("s"), QString(),
             QStringLiteral("o = get_object(args[0])\n"
                            "o.UpdateProperties('%1', {'State': dbus.UInt32(4)})\n"
                            "o.EmitSignal('%1', 'StateChanged', 'uu', "
                            "[dbus.UInt32(4), dbus.UInt32(0)])\n"
                            "self.RemoveActiveConnection('%2', args[0])")
                 .arg(ActiveIface, Device)})) {
    return false;
  }
  // Logs the property reads of clients apart: the template reads the list itself whenever it
  // adds or removes a connection, and logs that read like any other.
  if (!call(MainPath, MockIface, QStringLiteral("AddMethod"),
            {MockIface, QStringLiteral("LogClientReads"), QString(), QString(),
             QStringLiteral("import dbus.lowlevel\n"
                            "def seen(conn, msg, log=self.log):\n"
                            "    if (msg.get_interface() == 'org.freedesktop.DBus.Properties'\n"
                            "            and msg.get_member() in ('Get', 'GetAll')):\n"
                            "        log('client read %s %s' % (msg.get_path(), "
                            "'.'.join(msg.get_args_list())))\n"
                            "    return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED\n"
                            "self.connection.add_message_filter(seen)")}) ||
      !call(MainPath, MockIface, QStringLiteral("LogClientReads"), {})) {
    return false;
  }
  // Brings a connection up straight after the next answer to a read of the list of active
  // connections, the answer still without it. The filter sees the call before it is served; the
  // idle callback runs once the answer is sent. Names are bound as defaults: the functions a
  // snippet defines do not see its locals.
  if (!call(
          MainPath, MockIface, QStringLiteral("AddMethod"),
          {MockIface, QStringLiteral("AddActiveAfterListRead"), QStringLiteral("ssu"), QString(),
           QStringLiteral("import dbus.lowlevel\n"
                          "from gi.repository import GLib\n"
                          "def up(self=self, a=args):\n"
                          "    self.AddActiveConnection([], a[0], '/', a[1], dbus.UInt32(a[2]))\n"
                          "    return False\n"
                          "def seen(conn, msg, up=up, GLib=GLib, armed=[True]):\n"
                          "    if (armed and msg.get_member() == 'Get' and msg.get_path() == '%1'\n"
                          "            and msg.get_args_list()[1:] == ['ActiveConnections']):\n"
                          "        armed.clear()\n"
                          "        GLib.idle_add(up)\n"
                          "    return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED\n"
                          "self.connection.add_message_filter(seen)")
               .arg(ManagerPath)})) {
    return false;
  }
  // Answers the next read of the list of active connections itself, with the list as it was
  // before a connection came up, after the signals of its coming up have gone out.
  if (!call(MainPath, MockIface, QStringLiteral("AddMethod"),
            {MockIface, QStringLiteral("AddActiveBeforeListAnswer"), QStringLiteral("ssu"),
             QString(),
             QStringLiteral(
                 "import dbus.lowlevel\n"
                 "def seen(conn, msg, self=self, a=args, get=get_object, armed=[True]):\n"
                 "    if not (armed and msg.get_member() == 'Get' and msg.get_path() == '%1'\n"
                 "            and msg.get_args_list()[1:] == ['ActiveConnections']):\n"
                 "        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED\n"
                 "    armed.clear()\n"
                 "    before = list(get('%1').props['%2']['ActiveConnections'])\n"
                 "    self.AddActiveConnection([], a[0], '/', a[1], dbus.UInt32(a[2]))\n"
                 "    answer = dbus.lowlevel.MethodReturnMessage(msg)\n"
                 "    answer.append(dbus.Array(before, signature='o'), signature='v')\n"
                 "    conn.send_message(answer)\n"
                 "    return dbus.lowlevel.HANDLER_RESULT_HANDLED\n"
                 "self.connection.add_message_filter(seen)")
                 .arg(ManagerPath, ManagerIface)})) {
    return false;
  }
  // Sets a connection's state without any signal, as when signals are lost.
  return call(MainPath, MockIface, QStringLiteral("AddMethod"),
              {MockIface, QStringLiteral("SetStateQuietly"), QStringLiteral("su"), QString(),
               QStringLiteral("get_object(args[0]).props['%1']['State'] = dbus.UInt32(args[1])")
                   .arg(ActiveIface)});
}

// Ends the service alone. The bus stays up, so clients see the name lose its owner while their own
// connection holds.
void NmMock::stopService() {
  mock_bus::endChild(service_);
}

// Needs the address set by start(). The flag makes startBus() start a monitor again after a
// restart of the bus.
bool NmMock::watchBus() {
  watchingBus_ = true;
  return startMonitor();
}

// Once the monitor has given up its own name, it has become one and sees every message.
bool NmMock::startMonitor() {
  mock_bus::endChild(monitor_);
  // Starting the process empties this file, so busCalls() reports what the current monitor has
  // seen and nothing from an earlier one.
  monitor_.setStandardOutputFile(busLogPath());
  monitor_.setStandardErrorFile(QProcess::nullDevice());
  if (!mock_bus::startChild(monitor_, QStringLiteral("dbus-monitor"),
                            {QStringLiteral("--address"), address_})) {
    return false;
  }
  // Returning before the monitor is in place would let a test's first messages go unseen. The log
  // is read afresh every 10 ms, and a monitor that exits ends the wait early.
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired() && monitor_.state() == QProcess::Running) {
    QFile log(busLogPath());
    if (log.open(QIODevice::ReadOnly) && log.readAll().contains("member=NameLost")) return true;
    QThread::msleep(10);
  }
  return false;
}

// dbus-monitor writes each message as a head line, "method call ... sender=:1.4 -> ... member=Get",
// followed by its arguments, one a line, a string as `   string "..."`.
std::vector<NmMock::BusCall> NmMock::busCalls() const {
  std::vector<BusCall> calls;
  QFile log(busLogPath());
  if (!log.open(QIODevice::ReadOnly)) return calls;
  // True while the lines belong to a method call, so that the arguments of signals and replies are
  // not added to the call before them.
  bool inCall = false;
  for (const QByteArray& raw : log.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (!line.startsWith(QLatin1Char(' '))) {
      inCall = line.startsWith(QStringLiteral("method call "));
      if (!inCall) continue;
      // Takes the text after the key up to the next blank or the end of the line, without a
      // semicolon. The blank at the start of each key keeps it from matching the tail of a longer
      // word. A field that is absent gives an empty string.
      const auto field = [&](const QString& key) {
        const qsizetype from = line.indexOf(key);
        if (from < 0) return QString();
        const qsizetype start = from + key.size();
        qsizetype end = line.indexOf(QLatin1Char(' '), start);
        if (end < 0) end = line.size();
        return line.mid(start, end - start).remove(QLatin1Char(';'));
      };
      calls.push_back({field(QStringLiteral(" sender=")), field(QStringLiteral(" member=")), {}});
    } else if (inCall && line.trimmed().startsWith(QStringLiteral("string \""))) {
      // Cuts between the first and the last quote, so quotes inside the string stay. In `   string
      // "eth0"` they are at 10 and 15, which gives the 4 characters from 11 on. Lines that begin
      // with another type are skipped.
      const qsizetype open = line.indexOf(QLatin1Char('"'));
      calls.back().args << line.mid(open + 1, line.lastIndexOf(QLatin1Char('"')) - open - 1);
    }
  }
  return calls;
}

void NmMock::killBus() {
  mock_bus::endChild(monitor_);
  mock_bus::endChild(daemon_);
  if (bus_) {
    // The driver's handle goes first, then the connection Qt holds under the name. Left
    // registered, the dead connection would be handed out again by connectToBus() when startBus()
    // asks for the same name.
    bus_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
  }
}

// The service goes before its bus, so it ends by the signal and not by losing its connection. A
// second call finds nothing running, which lets the destructor follow an explicit stop().
void NmMock::stop() {
  stopService();
  killBus();
}

// The stopped service keeps its name on the bus but answers nothing, so clients run into their
// timeouts. call() fails in the same way until thaw().
bool NmMock::freeze() {
  return kill(static_cast<pid_t>(service_.processId()), SIGSTOP) == 0;
}

// Calls that reached the service while it was stopped are still waiting in its socket and get
// served now.
bool NmMock::thaw() {
  return kill(static_cast<pid_t>(service_.processId()), SIGCONT) == 0;
}

// Blocks until the answer or the timeout. An error reply, a timeout and a missing bus all give
// false, and *results is written on success alone.
bool NmMock::call(const QString& path, const QString& iface, const QString& method,
                  const QVariantList& args, QVariantList* results) {
  if (!bus_) return false;
  auto message = QDBusMessage::createMethodCall(Service, path, iface, method);
  message.setArguments(args);
  const QDBusMessage reply = bus_->call(message, QDBus::Block, CallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return false;
  if (results) *results = reply.arguments();
  return true;
}

// Gives the object path of the new profile, or an empty string when the mock refused it. The
// bluetooth section is added just for a type that is not empty.
QString NmMock::addProfile(const QString& id, const QString& type, quint64 lastUsed,
                           const QString& bluetoothType) {
  Settings settings{{QStringLiteral("connection"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("type"), type},
                      {QStringLiteral("timestamp"), QVariant::fromValue(lastUsed)}}}};
  if (!bluetoothType.isEmpty()) {
    settings.insert(QStringLiteral("bluetooth"), {{QStringLiteral("type"), bluetoothType}});
  }
  QVariantList out;
  if (!call(SettingsPath, QStringLiteral("org.freedesktop.NetworkManager.Settings"),
            QStringLiteral("AddConnection"), {QVariant::fromValue(settings)}, &out)) {
    return {};
  }
  return out.value(0).value<QDBusObjectPath>().path();
}

// Replaces GetSettings on this one profile object; the other profiles go on answering.
bool NmMock::refuseSettings(const QString& profile) {
  return call(profile, MockIface, QStringLiteral("AddMethod"),
              {QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
               QStringLiteral("GetSettings"), QString(), QStringLiteral("a{sa{sv}}"),
               QStringLiteral("raise dbus.exceptions.DBusException('Insufficient privileges', "
                              "name='org.freedesktop.NetworkManager.Settings.PermissionDenied')")});
}

// With `only` empty, every deactivation is refused; otherwise just the one of that connection. The
// texts are put between single quotes in the Python code, so they must not contain one themselves.
bool NmMock::refuseDeactivate(const QString& errorName, const QString& message,
                              const QString& only) {
  QString code = QStringLiteral("raise dbus.exceptions.DBusException('%1', name='%2')")
                     .arg(message, errorName);
  if (!only.isEmpty()) {
    // The others through the template's own deactivation, as before.
    code = QStringLiteral("if args[0] == '%1':\n    %2\nself.deactivate_connection(self, args[0])")
               .arg(activePath(only), code);
  }
  return call(
      ManagerPath, MockIface, QStringLiteral("AddMethod"),
      {ManagerIface, QStringLiteral("DeactivateConnection"), QStringLiteral("o"), QString(), code});
}

// Refuses every activation with the given error, whichever profile is asked for; the quoting rule
// of refuseDeactivate() holds here too.
bool NmMock::refuseActivate(const QString& errorName, const QString& message) {
  return call(ManagerPath, MockIface, QStringLiteral("AddMethod"),
              {ManagerIface, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
               QStringLiteral("o"),
               QStringLiteral("raise dbus.exceptions.DBusException('%1', name='%2')")
                   .arg(message, errorName)});
}

// Adds a profile and an active connection on it under the same name. If the second step fails, the
// profile stays.
bool NmMock::addDialUp(const QString& name, const QString& type, std::uint32_t state,
                       const QString& bluetoothType) {
  const QString profile = addProfile(name, type, 0, bluetoothType);
  return !profile.isEmpty() && addActive(name, profile, state);
}

// The empty list means no device, and "/" is the D-Bus way to write no object.
bool NmMock::addActive(const QString& name, const QString& profile, std::uint32_t state) {
  return call(MainPath, MockIface, QStringLiteral("AddActiveConnection"),
              {QStringList{}, profile, QStringLiteral("/"), name, state});
}

// Like addDialUp(), but with a device of its own behind the connection. Gives the device's path,
// or an empty string if a step fails; what was added before that step stays.
QString NmMock::addDialUpOnDevice(const QString& name, const QString& type, std::uint32_t state,
                                  const QString& device, const QString& ipInterface) {
  const QString profile = addProfile(name, type, 0);
  QVariantList made;
  // The template's only plain device; its IpInterface is empty until set.
  if (profile.isEmpty() ||
      !call(MainPath, MockIface, QStringLiteral("AddEthernetDevice"),
            {QStringLiteral("dev_") + name, device, 100}, &made) ||
      made.isEmpty()) {
    return {};
  }
  const QString path = made.first().toString();
  // The interface name is set before the connection is added, so a client that looks up the device
  // as soon as the connection is announced already finds it.
  if (!call(MainPath, MockIface, QStringLiteral("SetProperty"),
            {path, QStringLiteral("org.freedesktop.NetworkManager.Device"),
             QStringLiteral("IpInterface"), dbusVariant(ipInterface)}) ||
      !call(MainPath, MockIface, QStringLiteral("AddActiveConnection"),
            {QStringList{path}, profile, QStringLiteral("/"), name, state})) {
    return {};
  }
  return path;
}

// Only arms the mock: the connection does not exist yet when this returns, but comes up after the
// next read of the list. It works for one read, since the filter disarms itself. The profile goes
// before the name, as the snippet expects in a[0] and a[1].
bool NmMock::addActiveAfterListRead(const QString& name, const QString& profile,
                                    std::uint32_t state) {
  return call(MainPath, MockIface, QStringLiteral("AddActiveAfterListRead"),
              {profile, name, state});
}

// Also armed for a single read, but with the order turned round: the client hears of the
// connection first and then gets a list without it. A client that lets the list overrule the
// signals would lose the connection.
bool NmMock::addActiveBeforeListAnswer(const QString& name, const QString& profile,
                                       std::uint32_t state) {
  return call(MainPath, MockIface, QStringLiteral("AddActiveBeforeListAnswer"),
              {profile, name, state});
}

// Sets the state and chooses which signals tell of it, so a test can check that a client copes
// with either signal alone, with both, or with none.
bool NmMock::setState(const QString& name, std::uint32_t state, Announce how) {
  const QString path = activePath(name);
  switch (how) {
    case Announce::None:
      return call(MainPath, MockIface, QStringLiteral("SetStateQuietly"), {path, state});
    case Announce::PropertiesChanged:
      return call(path, MockIface, QStringLiteral("UpdateProperties"),
                  {ActiveIface, QVariantMap{{QStringLiteral("State"), state}}});
    case Announce::StateChanged:
      // The property changes before the signal goes out, so a client that reads it on hearing
      // StateChanged gets the new value.
      return setState(name, state, Announce::None) &&
             call(path, MockIface, QStringLiteral("EmitSignal"),
                  {ActiveIface, QStringLiteral("StateChanged"), QStringLiteral("uu"),
                   QVariantList{state, 0u}});
    case Announce::Both:
      // UpdateProperties both stores the state and announces it, so no quiet change is needed
      // first; StateChanged follows as a second signal.
      return setState(name, state, Announce::PropertiesChanged) &&
             call(path, MockIface, QStringLiteral("EmitSignal"),
                  {ActiveIface, QStringLiteral("StateChanged"), QStringLiteral("uu"),
                   QVariantList{state, 0u}});
  }
  return false;
}

// Does not wait for an answer, so a failure is not reported and the caller has to watch for the
// effect.
void NmMock::send(const QString& path, const QString& iface, const QString& method,
                  const QVariantList& args) {
  if (!bus_) return;
  auto message = QDBusMessage::createMethodCall(Service, path, iface, method);
  message.setArguments(args);
  bus_->send(message);
}

// Sent without blocking, so the test can go on to handle the signals that FailAttempt sets off in
// the mock.
void NmMock::failAttempt(const QString& name) {
  send(MainPath, MockIface, QStringLiteral("FailAttempt"), {activePath(name)});
}

bool NmMock::remove(const QString& name) {
  return call(MainPath, MockIface, QStringLiteral("RemoveActiveConnection"),
              {Device, activePath(name)});
}

// Replaces the whole list of active connections: the order of the names becomes the order clients
// read, and a connection left out is no longer listed.
bool NmMock::setActiveOrder(const QStringList& names) {
  // Typed as object paths, so the property keeps the D-Bus type "ao"; a list of strings would be
  // sent as "as".
  QList<QDBusObjectPath> paths;
  for (const QString& n : names) paths << QDBusObjectPath(activePath(n));
  return call(MainPath, MockIface, QStringLiteral("SetProperty"),
              {ManagerPath, ManagerIface, QStringLiteral("ActiveConnections"),
               dbusVariant(QVariant::fromValue(paths))});
}

// The path in the first argument of each recorded call, oldest first. An empty list can mean that
// there was no such call or that the mock did not answer.
QStringList NmMock::firstPathArguments(const QString& method) {
  QVariantList out;
  if (!call(ManagerPath, MockIface, QStringLiteral("GetMethodCalls"), {method}, &out)) return {};
  QStringList paths;
  for (const QVariantList& args : mock_bus::recordedCalls(out.value(0))) {
    paths << args.value(0).value<QDBusObjectPath>().path();
  }
  return paths;
}

// The log has a line "<time> client read <path> <interface>.<property>" for each Get of a client,
// "<time> client read <path> <interface>" for each GetAll.
bool NmMock::logged(const QString& line) const {
  QFile f(logPath());
  // Starts at the offset kept by forgetReads(), so reads logged before it do not count. A log that
  // cannot be opened gives false.
  return f.open(QIODevice::ReadOnly) && f.seek(readsFrom_) && f.readAll().contains(line.toUtf8());
}

// Keeps the log and just moves the starting point to its present end. startService() sets it back
// to 0.
void NmMock::forgetReads() {
  readsFrom_ = QFileInfo(logPath()).size();
}

// Holds for a Get of any property and for a GetAll, because the line of a Get goes on with
// ".<property>" after the interface. The blank after the path keeps the name "a1" from matching
// "a10".
bool NmMock::activeRead(const QString& name) const {
  return logged(QStringLiteral(" client read %1 %2").arg(activePath(name), ActiveIface));
}

// The property is part of the text, so a Get of the list counts and a GetAll on the manager does
// not.
bool NmMock::listRead() const {
  return logged(
      QStringLiteral(" client read %1 %2.ActiveConnections").arg(ManagerPath, ManagerIface));
}

// The paths are those of active connections, so they compare with activePath().
QStringList NmMock::deactivateCalls() {
  return firstPathArguments(QStringLiteral("DeactivateConnection"));
}

// The first of the three arguments is the profile, so the paths compare with what addProfile()
// gave.
QStringList NmMock::activateCalls() {
  return firstPathArguments(QStringLiteral("ActivateConnection"));
}

}  // namespace varnel::test
