// NetworkManager's D-Bus names and the reading of the values it sends into the plain values of
// the backend's rules, shared by the backend and its benchmark. Every reader returns nothing for a
// value of the wrong type: a service that sends something unexpected is an error, never a crash.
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
#include <string>

#include "watch/nm_rules.h"
#include "watch/remote_access.h"

namespace varnel::nm {

inline constexpr QLatin1String Service("org.freedesktop.NetworkManager");
inline constexpr QLatin1String ManagerPath("/org/freedesktop/NetworkManager");
inline constexpr QLatin1String ManagerIface("org.freedesktop.NetworkManager");
inline constexpr QLatin1String ActiveIface("org.freedesktop.NetworkManager.Connection.Active");
inline constexpr QLatin1String DeviceIface("org.freedesktop.NetworkManager.Device");
inline constexpr QLatin1String ActivePathPrefix(
    "/org/freedesktop/NetworkManager/ActiveConnection/");
inline constexpr QLatin1String SettingsPath("/org/freedesktop/NetworkManager/Settings");
inline constexpr QLatin1String SettingsIface("org.freedesktop.NetworkManager.Settings");
inline constexpr QLatin1String ProfileIface("org.freedesktop.NetworkManager.Settings.Connection");
inline constexpr QLatin1String PropertiesIface("org.freedesktop.DBus.Properties");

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

// A stored profile's settings, in plain values.
Profile profileOf(const QMap<QString, QVariantMap>& settings);

bool isReply(const QDBusMessage& m);
// What a failed call says: an error, or an answer of the wrong type.
Failure failureOf(const QDBusMessage& reply);
// The service's words for an error, for the user and the log.
std::string reasonOf(const QDBusMessage& reply);

}  // namespace varnel::nm
