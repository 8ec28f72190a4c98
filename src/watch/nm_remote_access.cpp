/*
 * Keeps a snapshot of NetworkManager's active connections, fed over D-Bus by signals and
 * asynchronous reads, and answers enumerate(), status() and nameOf() from it without waiting for
 * the bus. openBus() subscribes and then reads the list; entries whose details are wanted pass
 * through a queue to loadEntry(), which settles name, state and whether the entry is dial-up.
 * Snapshot changes go through changed(), which wakes the listener. Most replies are tied to the
 * snapshot's generation and dropped when it has moved on. A failure marks the snapshot failed, and
 * the retry timer or a new service owner starts the reading again.
 */
#include "watch/nm_remote_access.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <memory>
#include <utility>

#include "watch/nm_values.h"

namespace varnel {

using namespace nm;

namespace {

// D-Bus reserves these names for signals that a connection raises itself, without the daemon;
// subscribe() hooks Disconnected under them.
const QString LocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString LocalIface = QStringLiteral("org.freedesktop.DBus.Local");

// The path is wrapped because D-Bus tells object paths from strings by type, and a plain QString
// would give the call the wrong signature. Callers may append further arguments.
QDBusMessage managerCall(const QString& method, const QString& path) {
  auto call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerIface, method);
  call << QVariant::fromValue(QDBusObjectPath(path));
  return call;
}

}  // namespace

// bus_ is only a placeholder until openBus() assigns the real connection. The timers and the owner
// watch are set up before that call, since it may already have to schedule a retry.
NmRemoteAccess::NmRemoteAccess(QString busAddress, NmOptions options, QObject* parent)
    : QObject(parent),
      address_(std::move(busAddress)),
      bus_(QString()),
      options_(options),
      serviceWatcher_(new QDBusServiceWatcher(this)),
      retryPause_(options.retryFirstMs, options.retryLastMs),
      entryReads_(options.entryReadsAtOnce) {
  serviceWatcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
  serviceWatcher_->addWatchedService(Service);
  connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &NmRemoteAccess::onOwnerChanged);

  safetyTimer_.setInterval(options_.safetyIntervalMs);
  connect(&safetyTimer_, &QTimer::timeout, this, &NmRemoteAccess::safetyRead);
  safetyTimer_.start();
  // Single shot: another retry is armed only when something fails again.
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, &NmRemoteAccess::retry);

  openBus();
}

NmRemoteAccess::~NmRemoteAccess() {
  subscribe(false);
  // QtDBus keeps a named connection open until it is told to drop it by name; letting go of bus_
  // alone would not close it.
  QDBusConnection::disconnectFromBus(connectionName_);
}

QString NmRemoteAccess::systemBusAddress() {
  // The default applies only when the variable is unset; one that is set but empty yields an empty
  // address.
  return qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS",
                              QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
}

// Serves the first connection and each later one after the bus was lost: the old hooks and
// connection are given up before a new one is made.
void NmRemoteAccess::openBus() {
  if (!connectionName_.isEmpty()) {
    subscribe(false);
    QDBusConnection::disconnectFromBus(connectionName_);
  }
  // connectToBus() returns the existing connection when the name is already in use, so each
  // attempt needs a fresh name. The object's address keeps instances apart and the counter keeps
  // attempts apart, as in varnel-nm-4096-1 and then varnel-nm-4096-2.
  connectionName_ =
      QStringLiteral("varnel-nm-%1-%2").arg(reinterpret_cast<quintptr>(this)).arg(++connections_);
  bus_ = QDBusConnection::connectToBus(address_, connectionName_);
  changed(snapshot_.reset());
  // The replies of a search begun on the old connection are dropped after the reset and never
  // reach finishConnect(), so the flag is lowered here.
  connectPending_ = false;
  if (!bus_.isConnected()) {
    scheduleRetry();
    return;
  }
  // Subscribed before the read: the daemon takes one client's messages in the order sent, so it
  // holds the matches before the service sees the read, and a change after the answer is heard.
  serviceWatcher_->setConnection(bus_);
  subscribe(true);
  readList(true);
}

// One list serves both directions, because a hook is removed only by the same arguments that set
// it.
void NmRemoteAccess::subscribe(bool on) {
  const auto hook = [&](const QString& service, const QString& path, const QString& iface,
                        const QString& name, const QStringList& firstArgument, const char* slot) {
    if (on) {
      bus_.connect(service, path, iface, name, firstArgument, QString(), this, slot);
    } else {
      bus_.disconnect(service, path, iface, name, firstArgument, QString(), this, slot);
    }
  };
  // Property changes are filtered by the interface in their first argument, so that the many
  // changes of devices and access points never wake us.
  hook(Service, ManagerPath, PropertiesIface, QStringLiteral("PropertiesChanged"), {ManagerIface},
       SLOT(onManagerPropertiesChanged(QDBusMessage)));
  // An empty path matches any object, so one hook hears all active connections; the slot finds out
  // which one from message.path().
  hook(Service, QString(), PropertiesIface, QStringLiteral("PropertiesChanged"), {ActiveIface},
       SLOT(onActivePropertiesChanged(QDBusMessage)));
  hook(Service, QString(), ActiveIface, QStringLiteral("StateChanged"), {},
       SLOT(onActiveStateChanged(QDBusMessage)));
  // The connection's own word that the bus went away.
  hook(QString(), LocalPath, LocalIface, QStringLiteral("Disconnected"), {},
       SLOT(onDisconnected()));
}

Enumeration NmRemoteAccess::enumerate() {
  return snapshot_.enumerate();
}

ConnectionName NmRemoteAccess::nameOf(ConnectionHandle handle) {
  auto id = snapshot_.idOf(handle);
  if (!id) return {};
  return {std::move(*id), LineSource::networkManager};
}

ConnectionStatus NmRemoteAccess::status(ConnectionHandle handle) {
  return snapshot_.status(handle);
}

void NmRemoteAccess::setAnswerListener(AnswerListener* listener) {
  answerListener_ = listener;
}

bool NmRemoteAccess::setChangeListener(ChangeListener* listener) {
  changeListener_ = listener;
  // Returning true means that the watcher is not polling this source on the clock, so a snapshot
  // call that reports a change must have its result passed to changed(), or the watcher is not
  // woken for it.
  return true;
}

void NmRemoteAccess::changed(bool what) {
  if (what && changeListener_) changeListener_->remoteChanged();
}

// Returns as soon as the call is sent; the outcome reaches the listener with the reply or the
// timeout. A handle the snapshot does not know ends here without any answer. An accepted hang-up
// means that the service took the request; that the link is gone shows later in the snapshot.
void NmRemoteAccess::hangUp(ConnectionHandle handle) {
  const auto path = snapshot_.pathOf(handle);
  if (!path) return;
  // Not through callAsync: a refusal is reported even when the service has changed since.
  auto* watcher = new QDBusPendingCallWatcher(
      bus_.asyncCall(
          managerCall(QStringLiteral("DeactivateConnection"), QString::fromStdString(*path)),
          options_.callTimeoutMs),
      this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, handle](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (!answerListener_) return;
            if (isReply(reply)) {
              answerListener_->hangUpAccepted(handle);
            } else {
              answerListener_->hangUpRefused(handle, reasonOf(reply));
            }
          });
}

// One attempt at a time: connectPending_ stays raised through the list and all the settings reads
// until finishConnect(), and requests made meanwhile are ignored.
void NmRemoteAccess::attemptConnect() {
  if (connectPending_ || snapshot_.dialUpActive()) return;
  connectPending_ = true;
  callAsync(QDBusMessage::createMethodCall(Service, SettingsPath, SettingsIface,
                                           QStringLiteral("ListConnections")),
            [this](const QDBusMessage& listed) {
              const auto profiles =
                  isReply(listed) ? objectPaths(listed.arguments().value(0)) : std::nullopt;
              if (!profiles) {
                finishConnect(ProfileSearch::listFailed(failureOf(listed), reasonOf(listed)));
              } else if (profiles->isEmpty()) {
                // With no profiles searchProfiles() would send no call, and finishConnect() would
                // never be reached, so the empty list is settled here.
                finishConnect(*ProfileSearch(0).choice());
              } else {
                searchProfiles(*profiles);
              }
            });
}

// The stored profiles' settings, asked for all at once; the choice is made when the last answer
// is in.
void NmRemoteAccess::searchProfiles(const QStringList& profiles) {
  // Shared by all the callbacks, since they run after this method has returned; the last one to go
  // frees it.
  auto search = std::make_shared<ProfileSearch>(static_cast<std::size_t>(profiles.size()));
  for (const QString& profile : profiles) {
    callAsync(QDBusMessage::createMethodCall(Service, profile, ProfileIface,
                                             QStringLiteral("GetSettings")),
              [this, search, profile](const QDBusMessage& reply) {
                const auto settings =
                    isReply(reply) ? settingsGroups(reply.arguments().value(0)) : std::nullopt;
                if (settings) {
                  search->found(profile.toStdString(), profileOf(*settings));
                } else {
                  search->failed(failureOf(reply), reasonOf(reply));
                }
                if (const auto choice = search->choice()) finishConnect(*choice);
              });
  }
}

void NmRemoteAccess::finishConnect(const ConnectChoice& choice) {
  // Lowered before any return or listener call, so that each outcome leaves the way open for a new
  // attempt.
  connectPending_ = false;
  // A line that came up while we searched is not dialled again, nor by anyone else.
  if (snapshot_.dialUpActive()) return;
  switch (choice.kind) {
    // Kept apart from a refusal because the merged view tries its other source on this answer and
    // not on connectRefused().
    case ConnectChoice::Kind::NothingToDial:
      if (answerListener_) answerListener_->nothingToDial();
      return;
    case ConnectChoice::Kind::Unanswered:
      if (answerListener_) answerListener_->connectRefused(choice.text);
      return;
    case ConnectChoice::Kind::Activate:
      break;
  }
  auto call =
      managerCall(QStringLiteral("ActivateConnection"), QString::fromStdString(choice.text));
  // The two slashes fill the device and specific object arguments and leave both choices to
  // NetworkManager.
  call << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
       << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
  // Not through callAsync, like a hang-up: a refusal is reported even when the service has
  // changed since.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, options_.callTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            // Only a refusal is told; a line that comes up is seen through the signals and the
            // list.
            if (!isReply(reply) && answerListener_) {
              answerListener_->connectRefused(reasonOf(reply));
            }
          });
}

// Backs up the signals: on each tick it reads the list and the state of every dial-up entry again,
// so that a lost signal is made good at the next tick.
void NmRemoteAccess::safetyRead() {
  if (!bus_.isConnected()) {
    onDisconnected();
    return;
  }
  if (snapshot_.failed()) return;  // the retry reads everything
  readList(false);
  for (const auto& [handle, path] : snapshot_.dialUp()) {
    readState(handle, QString::fromStdString(path));
  }
}

// With the bus still up only the service's answer was bad, so a full read is enough; a lost bus
// needs a new connection and new hooks, which openBus() sets up.
void NmRemoteAccess::retry() {
  if (!bus_.isConnected()) {
    openBus();
  } else {
    readList(true);
  }
}

void NmRemoteAccess::readList(bool rereadAll) {
  auto call =
      QDBusMessage::createMethodCall(Service, ManagerPath, PropertiesIface, QStringLiteral("Get"));
  call << QString(ManagerIface) << QStringLiteral("ActiveConnections");
  // Taken before the read goes out. If it is 4 here and a signal brings a list before the answer,
  // the count is 5 when the callback runs, and the answer is not applied over the newer list.
  const std::uint64_t listsBefore = signalledLists_;
  callAsync(call, [this, rereadAll, listsBefore](const QDBusMessage& reply) {
    const auto paths = isReply(reply) ? objectPaths(reply.arguments().value(0)) : std::nullopt;
    if (!paths) {
      serviceFailed(reply);
      return;
    }
    // QtDBus may hand over an answer after a signal the service sent later: with a signal's list
    // in since the read went out, this answer may be the older of the two, so it is read again.
    if (signalledLists_ != listsBefore) {
      readList(rereadAll);
      return;
    }
    // A good answer ends the run of failures, so the pauses start over at the next one.
    retryPause_.reset();
    // Everything is read again when the last read failed: signals may have been missed.
    const bool all = rereadAll || snapshot_.failed();
    // Must follow the failed() test above, which would otherwise no longer see the failure.
    changed(snapshot_.markAvailable());
    applyList(*paths, all);
  });
}

void NmRemoteAccess::serviceFailed(const QDBusMessage& reply) {
  changed(snapshot_.markFailed());
  // An absent service is read again when it appears; anything else is tried again.
  if (ruleFor(failureOf(reply)).retry) scheduleRetry();
}

void NmRemoteAccess::scheduleRetry() {
  // A running timer is left alone, so a burst of failures uses up one pause and leads to one
  // retry.
  if (!retryTimer_.isActive()) retryTimer_.start(retryPause_.next());
}

// Sends without waiting and remembers the generation the call belongs to. A call sent at
// generation 3 is dropped when the snapshot stands at 4 by the time of the reply: onReply then
// does not run at all, so whatever waits for it, such as connectPending_, has to be cleared where
// the snapshot is reset.
void NmRemoteAccess::callAsync(const QDBusMessage& message,
                               std::function<void(const QDBusMessage&)> onReply) {
  auto* watcher =
      new QDBusPendingCallWatcher(bus_.asyncCall(message, options_.callTimeoutMs), this);
  const std::uint64_t generation = snapshot_.generation();
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, generation, onReply = std::move(onReply)](QDBusPendingCallWatcher* finished) {
            // The watcher is still emitting its signal, so it cannot be deleted directly; this
            // comes before the generation test so that dropped replies free theirs too.
            finished->deleteLater();
            if (generation == snapshot_.generation()) onReply(finished->reply());
          });
}

// Paths that yield no handle are left out. The snapshot takes the whole list in one step and names
// in toRead the entries whose details have to be fetched.
void NmRemoteAccess::applyList(const QStringList& paths, bool rereadAll) {
  std::vector<NmSnapshot::Listed> listed;
  listed.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& path : paths) {
    ConnectionHandle handle = 0;
    if (handleFromPath(path, handle)) listed.push_back({handle, path.toStdString()});
  }
  std::vector<std::string> toRead;
  changed(snapshot_.setList(listed, rereadAll, toRead));
  for (const std::string& path : toRead) queueEntry(QString::fromStdString(path));
}

void NmRemoteAccess::queueEntry(const QString& path) {
  // The generation goes along because reads begun under an earlier one never reach entryDone():
  // callAsync() drops their replies.
  entryReads_.push(path.toStdString(), snapshot_.generation());
  startEntries();
}

void NmRemoteAccess::startEntries() {
  while (const auto path = entryReads_.start()) loadEntry(QString::fromStdString(*path));
}

// Gives the slot back and starts what is waiting. Each entry read whose callback runs must come
// here exactly once, after its last step, or the queue's count of running reads goes wrong.
void NmRemoteAccess::entryDone() {
  entryReads_.done();
  startEntries();
}

// One GetAll brings name, state and type together. Most types are settled from that reply; a
// Bluetooth entry needs its stored profile as well and keeps its slot until loadBluetooth() is
// done.
void NmRemoteAccess::loadEntry(const QString& path) {
  ConnectionHandle handle = 0;
  if (!handleFromPath(path, handle)) {
    entryDone();
    return;
  }
  auto call =
      QDBusMessage::createMethodCall(Service, path, PropertiesIface, QStringLiteral("GetAll"));
  call << QString(ActiveIface);
  callAsync(call, [this, handle, path](const QDBusMessage& reply) {
    const auto properties = isReply(reply) ? propertyMap(reply.arguments().value(0)) : std::nullopt;
    if (!properties) {
      entryFailed(handle, path, reply);
      entryDone();
      return;
    }
    const std::string key = path.toStdString();
    // Name and state are stored before the entry is declared dial-up, so a listener woken by that
    // finds both in place.
    snapshot_.setId(handle, key,
                    stringValue(properties->value(QStringLiteral("Id"))).toStdString());
    changed(
        snapshot_.setState(handle, key, stateValue(properties->value(QStringLiteral("State")))));
    const std::string type = stringValue(properties->value(QStringLiteral("Type"))).toStdString();
    if (type != BluetoothType) {
      changed(snapshot_.setDialUp(handle, key, isDialUpType(type)));
      entryDone();
      return;
    }
    const auto profile = objectPath(properties->value(QStringLiteral("Connection")));
    // Without a profile nothing can show that the Bluetooth link dials, so it is recorded as not
    // dial-up.
    if (!profile) {
      changed(snapshot_.setDialUp(handle, key, false));
      entryDone();
      return;
    }
    loadBluetooth(handle, path, *profile);
  });
}

// The active connection says only that it is Bluetooth; whether it dials or joins a network is
// told by the type inside its stored profile.
void NmRemoteAccess::loadBluetooth(ConnectionHandle handle, const QString& path,
                                   const QString& profile) {
  callAsync(
      QDBusMessage::createMethodCall(Service, profile, ProfileIface, QStringLiteral("GetSettings")),
      [this, handle, path](const QDBusMessage& reply) {
        const auto settings =
            isReply(reply) ? settingsGroups(reply.arguments().value(0)) : std::nullopt;
        if (settings) {
          const Profile p = profileOf(*settings);
          changed(snapshot_.setDialUp(handle, path.toStdString(),
                                      isDialUpProfile(p.type, p.bluetoothType)));
        } else {
          entryFailed(handle, path, reply);
        }
        entryDone();
      });
}

// A light read for entries already known to be dial-up. It bypasses the queue, so it must not call
// entryDone(). A reply that holds no valid state changes nothing.
void NmRemoteAccess::readState(ConnectionHandle handle, const QString& path) {
  auto call = QDBusMessage::createMethodCall(Service, path, PropertiesIface, QStringLiteral("Get"));
  call << QString(ActiveIface) << QStringLiteral("State");
  callAsync(call, [this, handle, path](const QDBusMessage& reply) {
    if (!isReply(reply)) {
      entryFailed(handle, path, reply);
      return;
    }
    if (const auto state = stateValue(reply.arguments().value(0))) {
      changed(snapshot_.setState(handle, path.toStdString(), *state));
    }
  });
}

// The kind of failure decides whether the entry is kept as not dial-up, removed, or taken as a
// sign that the whole service is down. The slot is left to the caller, because readState() comes
// here without holding one.
void NmRemoteAccess::entryFailed(ConnectionHandle handle, const QString& path,
                                 const QDBusMessage& reply) {
  switch (ruleFor(failureOf(reply)).read) {
    case ReadAction::NotDialUp:
      changed(snapshot_.setDialUp(handle, path.toStdString(), false));
      return;
    case ReadAction::Drop:
      changed(snapshot_.drop(handle, path.toStdString()));
      return;
    case ReadAction::ServiceDown:
      serviceFailed(reply);
      return;
  }
}

void NmRemoteAccess::onOwnerChanged(const QString&, const QString&, const QString& newOwner) {
  changed(snapshot_.reset());  // whatever the old owner still answers is void
  // A question still open gets no answer after the reset, and interfaceOf() would go on returning
  // nothing for that handle.
  interfaceAsked_.reset();
  connectPending_ = false;
  retryTimer_.stop();
  retryPause_.reset();
  // An empty owner means that the service left the bus; no retry is armed, since its return brings
  // another call of this slot.
  if (!newOwner.isEmpty()) readList(true);
}

// Reached from the bus signal and from safetyRead(), possibly for the same loss; the second call
// finds the retry timer already running. The retry then opens a new bus.
void NmRemoteAccess::onDisconnected() {
  changed(snapshot_.markFailed());
  scheduleRetry();
}

// The signal carries the interface, a map of changed values and a list of names that changed
// without their value. A list of connections in the map is applied directly; a bare name, or a
// value that cannot be decoded, leads to a read.
void NmRemoteAccess::onManagerPropertiesChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() < 2 || args[0].toString() != ManagerIface) return;
  if (args.value(2).toStringList().contains(QStringLiteral("ActiveConnections"))) {
    readList(false);  // told only that it changed
    return;
  }
  const auto changedProperties = propertyMap(args[1]);
  if (!changedProperties || !changedProperties->contains(QStringLiteral("ActiveConnections"))) {
    return;
  }
  const auto paths = objectPaths(changedProperties->value(QStringLiteral("ActiveConnections")));
  if (paths) {
    // Counted so that a readList() answer still on its way is recognised as possibly older than
    // this list.
    ++signalledLists_;
    applyList(*paths, false);
  } else {
    readList(false);
  }
}

// Only State is followed here. A signal without it, or with a value that is not a state, is
// ignored.
void NmRemoteAccess::onActivePropertiesChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() < 2 || args[0].toString() != ActiveIface) return;
  const auto changedProperties = propertyMap(args[1]);
  if (!changedProperties) return;
  const auto it = changedProperties->constFind(QStringLiteral("State"));
  if (it == changedProperties->constEnd()) return;
  ConnectionHandle handle = 0;
  const auto state = stateValue(*it);
  if (state && handleFromPath(message.path(), handle)) {
    changed(snapshot_.setState(handle, message.path().toStdString(), *state));
  }
}

// May tell the same change as PropertiesChanged; whichever comes second writes the same state
// again.
void NmRemoteAccess::onActiveStateChanged(const QDBusMessage& message) {
  ConnectionHandle handle = 0;
  const auto state = stateValue(message.arguments().value(0));
  if (state && handleFromPath(message.path(), handle)) {
    changed(snapshot_.setState(handle, message.path().toStdString(), *state));
  }
}

// Never waits. The first call for a handle starts two reads, the connection's devices and then the
// first device's properties, and returns nothing; later calls return nothing until the name is in.
// An empty string means that no interface was found or the handle is unknown. Only the handle
// asked about last is remembered.
std::optional<std::string> NmRemoteAccess::interfaceOf(ConnectionHandle handle) {
  if (interfaceAsked_ == handle) return interface_;
  const auto path = snapshot_.pathOf(handle);
  if (!path) return std::string();
  interfaceAsked_ = handle;
  interface_.reset();
  const auto answer = [this, handle](std::string name) {
    // If handle 7 was asked about and then 9, a late answer for 7 is discarded here and cannot
    // pass for that of 9.
    if (interfaceAsked_ == handle) interface_ = std::move(name);
  };
  auto call = QDBusMessage::createMethodCall(Service, QString::fromStdString(*path),
                                             PropertiesIface, QStringLiteral("Get"));
  call << QString(ActiveIface) << QStringLiteral("Devices");
  callAsync(call, [this, answer](const QDBusMessage& reply) {
    const auto devices = isReply(reply) ? objectPaths(reply.arguments().value(0)) : std::nullopt;
    if (!devices || devices->isEmpty()) {
      answer({});
      return;
    }
    auto read = QDBusMessage::createMethodCall(Service, devices->first(), PropertiesIface,
                                               QStringLiteral("GetAll"));
    read << QString(DeviceIface);
    callAsync(read, [answer](const QDBusMessage& device) {
      const auto properties =
          isReply(device) ? propertyMap(device.arguments().value(0)) : std::nullopt;
      if (!properties) {
        answer({});
        return;
      }
      // A modem's Interface is its serial port; the traffic goes through IpInterface.
      QString name = stringValue(properties->value(QStringLiteral("IpInterface")));
      if (name.isEmpty()) name = stringValue(properties->value(QStringLiteral("Interface")));
      answer(name.toStdString());
    });
  });
  return std::nullopt;
}

}  // namespace varnel
