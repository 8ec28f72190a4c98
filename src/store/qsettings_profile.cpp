#include "store/qsettings_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "resources/strings.h"
#include "store/value_text.h"

namespace varnel {

namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString settingsKey(std::string_view section, std::string_view key) {
  return toQString(section) + u'/' + toQString(key);
}

QVariant readValue(const QString& path, std::string_view section, std::string_view key) {
  return QSettings(path, QSettings::IniFormat).value(settingsKey(section, key));
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Makes sure the folder exists and the file exists with mode 0600 before QSettings writes.
// QSettings gives its replacement file the old file's mode, but a file it creates itself
// would be readable by everyone.
bool prepareFile(const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QFile file(path);
  // ReadWrite neither truncates an existing file nor needs it to exist.
  if (!file.open(QIODevice::ReadWrite, kOwnerOnly)) return false;
  constexpr QFile::Permissions kOthers = QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                         QFile::ExeOther;
  const QFile::Permissions current = file.permissions();
  if (current.testAnyFlags(kOthers) || !current.testFlags(kOwnerOnly)) {
    return file.setPermissions(kOwnerOnly);
  }
  return true;
}

}  // namespace

std::uint32_t QSettingsProfile::readInt(std::string_view section, std::string_view key,
                                        std::uint32_t fallback) {
  const QVariant value = readValue(path_, section, key);
  // An INI file holds text; only a plain decimal number is an integer.
  if (value.typeId() != QMetaType::QString) return fallback;
  return parseStoredInt(value.toString().toStdString()).value_or(fallback);
}

std::string QSettingsProfile::readText(std::string_view section, std::string_view key,
                                       std::string_view fallback) {
  const QVariant value = readValue(path_, section, key);
  switch (value.typeId()) {
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::QStringList:
      // QSettings splits an unquoted text at its commas, as in a hand-edited WinPos=120,80.
      return value.toStringList().join(u',').toStdString();
    default:
      return std::string(fallback);
  }
}

void QSettingsProfile::writeInt(std::string_view section, std::string_view key,
                                std::uint32_t value) {
  write(section, key, QString::number(value));
}

void QSettingsProfile::writeText(std::string_view section, std::string_view key,
                                 std::string_view text) {
  write(section, key, toQString(text));
}

void QSettingsProfile::write(std::string_view section, std::string_view key, const QString& value) {
  if (!prepareFile(path_)) return;
  // QSettings locks the file through "<file>.lock". A writer killed between creating that
  // file and filling it in leaves an empty one, on which QSettings would wait up to 30 s.
  // Qt keeps an flock on a lock it holds, so this removes only a file no live process owns.
  QLockFile(QFileInfo(path_).absoluteFilePath() + QStringLiteral(".lock")).removeStaleLockFile();
  QSettings settings(path_, QSettings::IniFormat);
  settings.setValue(settingsKey(section, key), value);
  settings.sync();
}

QString defaultProfilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         toQString(strings::OrganizationName) + u'/' + toQString(strings::AppTitle) +
         QStringLiteral(".conf");
}

}  // namespace varnel
