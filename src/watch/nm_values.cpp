/*
 * Converts what Qt's D-Bus layer delivers into plain types, and failed replies into a Failure. The
 * converters that return an optional check the exact type or signature before reading, so that a
 * caller can tell a wrong answer from an empty one; stringValue() gives an empty string instead.
 * Apart from settingsGroups(), they first strip a QDBusVariant wrapper, so a value is accepted
 * with or without it.
 */
#include "watch/nm_values.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace varnel::nm {

namespace {

// Removes one layer only; a variant inside a variant stays wrapped and fails the type checks that
// follow.
QVariant unwrapVariant(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QDBusVariant>()) return v.value<QDBusVariant>().variant();
  return v;
}

}  // namespace

std::optional<QStringList> objectPaths(const QVariant& value) {
  const QVariant v = unwrapVariant(value);
  QList<QDBusObjectPath> list;
  if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const auto arg = v.value<QDBusArgument>();
    // Checked before extraction, because operator>> returns the argument itself and not whether
    // the types matched. The list may also come already converted, which the next branch takes.
    if (arg.currentSignature() != QLatin1String("ao")) return std::nullopt;
    arg >> list;
  } else if (v.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>()) {
    list = v.value<QList<QDBusObjectPath>>();
  } else {
    return std::nullopt;
  }
  QStringList paths;
  paths.reserve(list.size());
  for (const auto& p : list) paths << p.path();
  return paths;
}

std::optional<QVariantMap> propertyMap(const QVariant& value) {
  const QVariant v = unwrapVariant(value);
  if (v.metaType() == QMetaType::fromType<QVariantMap>()) return v.toMap();
  if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto arg = v.value<QDBusArgument>();
  if (arg.currentSignature() != QLatin1String("a{sv}")) return std::nullopt;
  QVariantMap map;
  arg >> map;
  return map;
}

// Only an unsigned 32-bit value is accepted, with no conversion from other number types, so a
// returned 0 was really sent as 0.
std::optional<std::uint32_t> stateValue(const QVariant& value) {
  const QVariant v = unwrapVariant(value);
  if (v.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return v.toUInt();
}

std::optional<QString> objectPath(const QVariant& value) {
  const QVariant v = unwrapVariant(value);
  if (v.metaType() != QMetaType::fromType<QDBusObjectPath>()) return std::nullopt;
  return v.value<QDBusObjectPath>().path();
}

// Expects the reply's argument still marshalled, as group name to key to value; an already
// converted map is refused.
std::optional<QMap<QString, QVariantMap>> settingsGroups(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto arg = value.value<QDBusArgument>();
  if (arg.currentSignature() != QLatin1String("a{sa{sv}}")) return std::nullopt;
  QMap<QString, QVariantMap> groups;
  arg >> groups;
  return groups;
}

QString stringValue(const QVariant& value) {
  const QVariant v = unwrapVariant(value);
  return v.metaType() == QMetaType::fromType<QString>() ? v.toString() : QString();
}

bool handleFromPath(const QString& path, ConnectionHandle& handle) {
  if (!path.startsWith(ActivePathPrefix)) return false;
  const auto tail = QStringView(path).mid(ActivePathPrefix.size());
  // toULongLong() would accept leading spaces or a plus sign, so the first character must be a
  // digit. A tail of 42 gives handle 42, while 42/x or a number too large for 64 bits fails
  // through ok, with handle already overwritten by 0.
  if (tail.isEmpty() || tail.front() < u'0' || tail.front() > u'9') return false;
  bool ok = false;
  handle = tail.toULongLong(&ok, 10);
  return ok;
}

// Call this only once a reply has proved unusable: whatever is not an error message counts as
// WrongType, even a good reply.
Failure failureOf(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ErrorMessage) return Failure::WrongType;
  switch (QDBusError(reply).type()) {
    case QDBusError::ServiceUnknown:
      return Failure::NoOwner;
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
      return Failure::NoBus;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
      return Failure::NoAnswer;
    case QDBusError::UnknownObject:
      return Failure::Gone;
    // Errors not listed above, such as denied access, are put down to the one object, so they do
    // not mark the whole service as down.
    default:
      return Failure::Refused;
  }
}

std::string reasonOf(const QDBusMessage& reply) {
  // An error may come without a message, and its name then serves as the reason.
  const QString words = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
  return words.toStdString();
}

bool isReply(const QDBusMessage& m) {
  return m.type() == QDBusMessage::ReplyMessage;
}

// A missing group or key yields an empty map or an invalid QVariant, so the lookups need no checks
// of their own. A timestamp that is not a qulonglong counts as 0, which ranks the profile behind
// any with a later time.
Profile profileOf(const QMap<QString, QVariantMap>& settings) {
  const QVariantMap connection = settings.value(QStringLiteral("connection"));
  const QVariant used = connection.value(QStringLiteral("timestamp"));
  return {stringValue(connection.value(QStringLiteral("type"))).toStdString(),
          stringValue(settings.value(QStringLiteral("bluetooth")).value(QStringLiteral("type")))
              .toStdString(),
          used.metaType() == QMetaType::fromType<qulonglong>() ? used.toULongLong() : 0};
}

}  // namespace varnel::nm
