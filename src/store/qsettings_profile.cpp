#include "store/qsettings_profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <variant>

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

// Integers are kept as plain decimals, which is what readInt reads.
QString text(const ProfileValue& v) {
  if (const auto* number = std::get_if<std::uint32_t>(&v.value)) return QString::number(*number);
  return toQString(std::get<std::string_view>(v.value));
}

enum class FileKind { missing, regular, other };

// Follows symbolic links: a link to a regular file is that file, a link to nothing is not a
// file to create. What cannot be looked at (no folder, no access) counts as missing.
FileKind fileKind(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) == 0)
    return S_ISREG(st.st_mode) ? FileKind::regular : FileKind::other;
  return ::lstat(name.constData(), &st) == 0 ? FileKind::other : FileKind::missing;
}

// The writers' lock: an flock on "<file>.lock". The kernel drops it when its holder ends, so
// the lock file is never removed: there is no lock of a gone holder to clean up, and none of a
// live one to remove by mistake.
class WriterLock {
 public:
  WriterLock() = default;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock() {
    if (fd_ >= 0) ::close(fd_);  // and with it the lock
  }

  // Waits at most `waitMs` for the lock; gives the cause of a failure, empty on success.
  QString take(const QString& path, int waitMs) {
    // Never blocks in open (a FIFO), never follows a link, never truncates.
    fd_ = ::open(QFile::encodeName(path).constData(),
                 O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return toQString(strings::CauseLockBusy);
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
      }
      if (std::chrono::steady_clock::now() >= deadline) return toQString(strings::CauseLockBusy);
      std::this_thread::sleep_for(kPoll);
    }
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace

bool QSettingsProfile::usable() {
  if (fileKind(path_) != FileKind::other) return true;
  if (!refusedNotice_) {
    refusedNotice_ = true;
    log_.writeLine(toQString(strings::ProfileNotAFile).arg(path_).toStdString());
  }
  return false;
}

QVariant QSettingsProfile::read(std::string_view section, std::string_view key) {
  // A FIFO would block the read for good, a device is no profile.
  if (!usable()) return {};
  return QSettings(path_, QSettings::IniFormat).value(settingsKey(section, key));
}

std::uint32_t QSettingsProfile::readInt(std::string_view section, std::string_view key,
                                        std::uint32_t fallback) {
  const QVariant value = read(section, key);
  // An INI file holds text; only a plain decimal number is an integer.
  if (value.typeId() != QMetaType::QString) return fallback;
  return parseStoredInt(value.toString().toStdString()).value_or(fallback);
}

std::string QSettingsProfile::readText(std::string_view section, std::string_view key,
                                       std::string_view fallback) {
  const QVariant value = read(section, key);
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

void QSettingsProfile::write(std::span<const ProfileValue> values) {
  if (!usable()) return;  // said once already
  const QString cause = replaceFile(values);
  if (cause.isEmpty()) return;
  QStringList keys;
  for (const ProfileValue& v : values) keys.append(settingsKey(v.section, v.key));
  log_.writeLine(toQString(strings::ProfileWriteFailed)
                     .arg(keys.join(QStringLiteral(", ")), cause)
                     .toStdString());
}

QString QSettingsProfile::replaceFile(std::span<const ProfileValue> values) {
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    return QStringLiteral("mkdir ") + info.absolutePath() + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
  }
  // Another copy of the program waits for this one, and this one for it.
  WriterLock lock;
  if (QString cause = lock.take(info.absoluteFilePath() + QStringLiteral(".lock"), LockWaitMs);
      !cause.isEmpty()) {
    return cause;
  }

  // The copy goes beside the file a symbolic link names, and the link stays.
  const bool exists = info.exists();
  const QString target = exists ? info.canonicalFilePath() : info.absoluteFilePath();
  QTemporaryFile copy(target + QStringLiteral(".XXXXXX"));  // owner-only
  if (!copy.open()) return copy.errorString();
  if (exists) {
    QFile current(target);
    if (!current.open(QIODevice::ReadOnly)) return current.errorString();
    const QByteArray text = current.readAll();
    if (copy.write(text) != text.size()) return copy.errorString();
  }
  copy.close();
  {
    // QSettings parses the copy and writes it anew with the values, keeping its mode.
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    for (const ProfileValue& v : values) settings.setValue(settingsKey(v.section, v.key), text(v));
    settings.sync();
    // A format error only means that lines of a hand-edited file were dropped.
    if (settings.status() == QSettings::AccessError) return QStringLiteral("QSettings");
  }
  if (::rename(QFile::encodeName(copy.fileName()).constData(),
               QFile::encodeName(target).constData()) != 0) {
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  copy.setAutoRemove(false);  // its name is the profile's now
  return {};
}

QString defaultProfilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         toQString(strings::OrganizationName) + u'/' + toQString(strings::AppTitle) +
         QStringLiteral(".conf");
}

}  // namespace varnel
