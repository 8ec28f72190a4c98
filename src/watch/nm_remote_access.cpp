#include "watch/nm_remote_access.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <utility>

#include "watch/nm_values.h"

namespace varnel {

using namespace nm;

NmRemoteAccess::NmRemoteAccess(const QDBusConnection& bus, NmOptions options, QObject* parent)
    : QObject(parent),
      bus_(bus),
      options_(options),
      serviceWatcher_(
          new QDBusServiceWatcher(Service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
  connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &NmRemoteAccess::onOwnerChanged);
  subscribe(true);

  refreshTimer_.setInterval(options_.refreshIntervalMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &NmRemoteAccess::refresh);
  refreshTimer_.start();
  refresh();
}

NmRemoteAccess::~NmRemoteAccess() {
  subscribe(false);
}

void NmRemoteAccess::subscribe(bool on) {
  const auto hook = [&](const QString& path, const QString& iface, const QString& name,
                        const QStringList& firstArgument, const char* slot) {
    if (on) {
      bus_.connect(Service, path, iface, name, firstArgument, QString(), this, slot);
    } else {
      bus_.disconnect(Service, path, iface, name, firstArgument, QString(), this, slot);
    }
  };
  // Property changes are filtered by the interface in their first argument, so that the many
  // changes of devices and access points never wake us.
  hook(ManagerPath, PropertiesIface, QStringLiteral("PropertiesChanged"), {ManagerIface},
       SLOT(onManagerPropertiesChanged(QDBusMessage)));
  hook(QString(), PropertiesIface, QStringLiteral("PropertiesChanged"), {ActiveIface},
       SLOT(onActivePropertiesChanged(QDBusMessage)));
  hook(QString(), ActiveIface, QStringLiteral("StateChanged"), {},
       SLOT(onActiveStateChanged(QDBusMessage)));
}

Enumeration NmRemoteAccess::enumerate() {
  std::lock_guard lock(mutex_);
  if (!listKnown_ || failed_) return {NmError::Unavailable, 0, 0};
  Enumeration result;
  for (const auto& [handle, entry] : entries_) {
    if (!entry.loaded) return {NmError::Incomplete, 0, 0};
    if (!entry.dialUp) continue;
    if (result.count == 0) result.first = handle;  // the map is ordered: oldest first
    ++result.count;
  }
  if (result.count > MaxDialUpConnections) return {NmError::TooManyConnections, 0, 0};
  return result;
}

ConnectionStatus NmRemoteAccess::status(ConnectionHandle handle) {
  std::lock_guard lock(mutex_);
  if (!listKnown_ || failed_) return {NmError::Unavailable, false};
  const auto it = entries_.find(handle);
  if (it == entries_.end() || !it->second.loaded || !it->second.stateKnown) {
    return {NmError::NoSuchConnection, false};
  }
  return {0, it->second.state == NmStateActivated};
}

void NmRemoteAccess::hangUp(ConnectionHandle handle) {
  QString path;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(handle);
    if (it == entries_.end()) return;
    path = it->second.path;
  }
  auto call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerIface,
                                             QStringLiteral("DeactivateConnection"));
  call << QVariant::fromValue(QDBusObjectPath(path));
  bus_.call(call, QDBus::Block, options_.callTimeoutMs);
}

void NmRemoteAccess::attemptConnect() {
  if (dialUpActive()) return;

  const QDBusMessage listed =
      bus_.call(QDBusMessage::createMethodCall(Service, SettingsPath, SettingsIface,
                                               QStringLiteral("ListConnections")),
                QDBus::Block, options_.callTimeoutMs);
  if (!isReply(listed)) return;
  const auto profiles = objectPaths(listed.arguments().value(0));
  if (!profiles) return;

  QString best;
  qulonglong bestUsed = 0;
  for (const QString& profile : *profiles) {
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(Service, profile, ProfileIface,
                                                 QStringLiteral("GetSettings")),
                  QDBus::Block, options_.callTimeoutMs);
    if (!isReply(reply)) {
      if (serviceLevelError(reply)) return;  // one timeout is enough to give up
      continue;
    }
    const QVariant settings = reply.arguments().value(0);
    if (settings.metaType() != QMetaType::fromType<QDBusArgument>()) continue;
    const auto arg = settings.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a{sa{sv}}")) continue;
    QMap<QString, QVariantMap> groups;
    arg >> groups;
    const QVariantMap connection = groups.value(QStringLiteral("connection"));
    if (!isDialUpType(stringValue(connection.value(QStringLiteral("type"))))) continue;
    const QVariant used = connection.value(QStringLiteral("timestamp"));
    const qulonglong lastUsed =
        used.metaType() == QMetaType::fromType<qulonglong>() ? used.toULongLong() : 0;
    if (best.isEmpty() || lastUsed > bestUsed) {
      best = profile;
      bestUsed = lastUsed;
    }
  }
  if (best.isEmpty()) return;

  auto call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerIface,
                                             QStringLiteral("ActivateConnection"));
  call << QVariant::fromValue(QDBusObjectPath(best))
       << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
       << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
  bus_.call(call, QDBus::Block, options_.callTimeoutMs);
}

void NmRemoteAccess::refresh() {
  if (!bus_.isConnected()) {
    markFailed();
    return;
  }
  auto call =
      QDBusMessage::createMethodCall(Service, ManagerPath, PropertiesIface, QStringLiteral("Get"));
  call << QString(ManagerIface) << QStringLiteral("ActiveConnections");
  callAsync(call, [this](const QDBusMessage& reply) {
    const auto paths = isReply(reply) ? objectPaths(reply.arguments().value(0)) : std::nullopt;
    if (!paths) {
      markFailed();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      failed_ = false;
    }
    applyActiveList(*paths, true);
  });
}

void NmRemoteAccess::callAsync(const QDBusMessage& message,
                               std::function<void(const QDBusMessage&)> onReply) {
  auto* watcher =
      new QDBusPendingCallWatcher(bus_.asyncCall(message, options_.callTimeoutMs), this);
  const std::uint64_t generation = generation_;
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, generation, onReply = std::move(onReply)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (generation == generation_) onReply(finished->reply());
          });
}

void NmRemoteAccess::applyActiveList(const QStringList& paths, bool rereadAll) {
  QStringList toLoad;
  {
    std::lock_guard lock(mutex_);
    std::map<ConnectionHandle, Entry> next;
    for (const QString& path : paths) {
      ConnectionHandle handle = 0;
      if (!handleFromPath(path, handle)) continue;
      const auto old = entries_.find(handle);
      if (old != entries_.end() && old->second.path == path) {
        next.emplace(handle, std::move(old->second));
        if (rereadAll) toLoad << path;
      } else if (next.emplace(handle, Entry{path}).second) {
        toLoad << path;
      }
    }
    entries_ = std::move(next);
    listKnown_ = true;
  }
  for (const QString& path : toLoad) loadEntry(path);
}

void NmRemoteAccess::loadEntry(const QString& path) {
  auto call =
      QDBusMessage::createMethodCall(Service, path, PropertiesIface, QStringLiteral("GetAll"));
  call << QString(ActiveIface);
  callAsync(call, [this, path](const QDBusMessage& reply) {
    if (!isReply(reply)) {
      if (serviceLevelError(reply)) {
        markFailed();
      } else {
        dropEntry(path);  // gone before we could read it
      }
      return;
    }
    const auto properties = propertyMap(reply.arguments().value(0));
    if (!properties) {
      markFailed();
      return;
    }
    applyEntryProperties(path, *properties);
  });
}

void NmRemoteAccess::applyEntryProperties(const QString& path, const QVariantMap& properties) {
  ConnectionHandle handle = 0;
  if (!handleFromPath(path, handle)) return;
  const bool dialUp = isDialUpType(stringValue(properties.value(QStringLiteral("Type"))));
  const auto state = stateValue(properties.value(QStringLiteral("State")));
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.path != path) return;
  it->second.loaded = true;
  it->second.dialUp = dialUp;
  it->second.stateKnown = state.has_value();
  it->second.state = state.value_or(0);
}

void NmRemoteAccess::applyState(const QString& path, std::uint32_t state) {
  ConnectionHandle handle = 0;
  if (!handleFromPath(path, handle)) return;
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.path != path) return;
  it->second.stateKnown = true;
  it->second.state = state;
}

void NmRemoteAccess::dropEntry(const QString& path) {
  ConnectionHandle handle = 0;
  if (!handleFromPath(path, handle)) return;
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(handle);
  if (it != entries_.end() && it->second.path == path) entries_.erase(it);
}

void NmRemoteAccess::markFailed() {
  std::lock_guard lock(mutex_);
  failed_ = true;
}

void NmRemoteAccess::resetSnapshot() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  listKnown_ = false;
  failed_ = false;
}

bool NmRemoteAccess::dialUpActive() {
  std::lock_guard lock(mutex_);
  if (!listKnown_ || failed_) return false;
  for (const auto& [handle, entry] : entries_) {
    if (entry.loaded && entry.dialUp) return true;
  }
  return false;
}

void NmRemoteAccess::onOwnerChanged(const QString&, const QString&, const QString& newOwner) {
  ++generation_;  // whatever the old owner still answers is void
  resetSnapshot();
  if (!newOwner.isEmpty()) refresh();
}

void NmRemoteAccess::onManagerPropertiesChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() < 2 || args[0].toString() != ManagerIface) return;
  if (args.value(2).toStringList().contains(QStringLiteral("ActiveConnections"))) {
    refresh();  // told only that it changed
    return;
  }
  const auto changed = propertyMap(args[1]);
  if (!changed || !changed->contains(QStringLiteral("ActiveConnections"))) return;
  const auto paths = objectPaths(changed->value(QStringLiteral("ActiveConnections")));
  if (paths) {
    applyActiveList(*paths, false);
  } else {
    refresh();
  }
}

void NmRemoteAccess::onActivePropertiesChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() < 2 || args[0].toString() != ActiveIface) return;
  const auto changed = propertyMap(args[1]);
  if (!changed) return;
  const auto it = changed->constFind(QStringLiteral("State"));
  if (it == changed->constEnd()) return;
  if (const auto state = stateValue(*it)) applyState(message.path(), *state);
}

void NmRemoteAccess::onActiveStateChanged(const QDBusMessage& message) {
  if (const auto state = stateValue(message.arguments().value(0))) {
    applyState(message.path(), *state);
  }
}

}  // namespace varnel
