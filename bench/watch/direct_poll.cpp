/*
 * Polls NetworkManager over D-Bus with blocking property reads and keeps no results between calls.
 * Enumerating costs one round trip for the list plus one per parsable path; the lowest handle
 * found can then be passed to the status query, which costs one more.
 */
#include "direct_poll.h"

#include "watch/nm_remote_access.h"
#include "watch/nm_values.h"

namespace varnel::bench {

using namespace nm;

QDBusMessage DirectPoll::get(const QString& path, const QString& method, const QVariantList& args) {
  auto call = QDBusMessage::createMethodCall(Service, path, PropertiesIface, method);
  call.setArguments(args);
  return bus_.call(call, QDBus::Block, timeoutMs_);
}

Enumeration DirectPoll::enumerate() {
  const QDBusMessage listed =
      get(ManagerPath, QStringLiteral("Get"), {ManagerIface, QStringLiteral("ActiveConnections")});
  const auto paths = isReply(listed) ? objectPaths(listed.arguments().value(0)) : std::nullopt;
  if (!paths) return {RemoteError::Unavailable, 0, 0};
  Enumeration result;
  for (const QString& path : *paths) {
    ConnectionHandle handle = 0;
    if (!handleFromPath(path, handle)) continue;
    const QDBusMessage reply = get(path, QStringLiteral("GetAll"), {ActiveIface});
    const auto properties = isReply(reply) ? propertyMap(reply.arguments().value(0)) : std::nullopt;
    // One failed reply discards the whole enumeration, so a partial count is never returned.
    if (!properties) return {RemoteError::Unavailable, 0, 0};
    if (!isDialUpType(stringValue(properties->value(QStringLiteral("Type"))).toStdString())) {
      continue;
    }
    // The zero count lets the first match replace the initial 0: handles 7 then 2 give first 2,
    // count 2.
    if (result.count == 0 || handle < result.first) result.first = handle;
    ++result.count;
  }
  return result;
}

ConnectionStatus DirectPoll::status(ConnectionHandle handle) {
  const QDBusMessage reply = get(ActivePathPrefix + QString::number(handle), QStringLiteral("Get"),
                                 {ActiveIface, QStringLiteral("State")});
  const auto state = isReply(reply) ? stateValue(reply.arguments().value(0)) : std::nullopt;
  // A timeout also ends here, indistinguishable from a vanished connection.
  if (!state) return {RemoteError::NoSuchConnection, false};
  return {0, *state == NmStateActivated};
}

}  // namespace varnel::bench
