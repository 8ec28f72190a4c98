// NetworkManager's D-Bus names and the reading of the values it sends, shared by the backend and
// its benchmark. Every reader returns nothing for a value of the wrong type: a service that sends
// something unexpected is an error, never a crash.
#pragma once

#include <QDBusMessage>
#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "watch/remote_access.h"

namespace varnel::nm {

inline constexpr QLatin1String Service("org.freedesktop.NetworkManager");
inline constexpr QLatin1String ManagerPath("/org/freedesktop/NetworkManager");
inline constexpr QLatin1String ManagerIface("org.freedesktop.NetworkManager");
inline constexpr QLatin1String ActiveIface("org.freedesktop.NetworkManager.Connection.Active");
inline constexpr QLatin1String ActivePathPrefix(
    "/org/freedesktop/NetworkManager/ActiveConnection/");
inline constexpr QLatin1String SettingsPath("/org/freedesktop/NetworkManager/Settings");
inline constexpr QLatin1String SettingsIface("org.freedesktop.NetworkManager.Settings");
inline constexpr QLatin1String ProfileIface("org.freedesktop.NetworkManager.Settings.Connection");
inline constexpr QLatin1String PropertiesIface("org.freedesktop.DBus.Properties");

// Types of active connections and stored profiles that are always dial-up.
bool isDialUpType(const QString& type);
// A Bluetooth link is dial-up only in its DUN kind (a PAN link is a network): the profile's
// bluetooth.type says which.
inline constexpr QLatin1String BluetoothType("bluetooth");
bool isDialUpProfile(const QMap<QString, QVariantMap>& settings);

// "ao", bare or in a variant.
std::optional<QStringList> objectPaths(const QVariant& value);
// "a{sv}", bare or in a variant.
std::optional<QVariantMap> propertyMap(const QVariant& value);
// "u", bare or in a variant.
std::optional<std::uint32_t> stateValue(const QVariant& value);
// "o", bare or in a variant.
std::optional<QString> objectPath(const QVariant& value);
// "a{sa{sv}}": a stored profile's settings, by group.
std::optional<QMap<QString, QVariantMap>> settingsGroups(const QVariant& value);
// "s", bare or in a variant; empty for anything else.
QString stringValue(const QVariant& value);

// The number that ends an active connection's path.
bool handleFromPath(const QString& path, ConnectionHandle& handle);

bool isReply(const QDBusMessage& m);
// Whether a failed call says the service cannot be reached (no reply, a timeout, no owner of its
// name, the bus gone) rather than something about the one object asked: gone, or refused to us.
bool serviceLevelError(const QDBusMessage& reply);
// The error of a call to an object that no longer exists.
bool objectGone(const QDBusMessage& reply);

}  // namespace varnel::nm
