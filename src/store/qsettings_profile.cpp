#include "store/qsettings_profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <variant>

#include "base/qt_text.h"
#include "base/text.h"
#include "resources/strings.h"
#include "store/leftovers.h"
#include "store/value_text.h"
#include "store/write_failure.h"

namespace varnel {

namespace {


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

// The cause of a failed step, after the path it failed on.
QString failure(const QString& path, int error) {
  return path + QStringLiteral(": ") + QString::fromStdString(failureCause(error));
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
    if (fd_ < 0) return failure(path, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return toQString(strings::CauseLockBusy);
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return failure(path, errno);
      if (std::chrono::steady_clock::now() >= deadline) return toQString(strings::CauseLockBusy);
      std::this_thread::sleep_for(kPoll);
    }
    return {};
  }

 private:
  int fd_ = -1;
};

// QSettings says only that it could not write; the file system's state often says why.
int settingsFailure(const QString& folder) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return 0;
  if ((fs.f_flag & ST_RDONLY) != 0) return EROFS;
  // Some file systems (btrfs) count no inodes at all.
  if (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0)) return ENOSPC;
  return 0;
}

// Copies everything from `in` to `out`; gives the errno of a failure, 0 on success.
int pump(int in, int out) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
}

// Writes the bytes of the file `from` (none when it is empty) into the new file `to`, which
// only its owner may read, as it holds the password hash; gives the errno of a failure, 0 on
// success.
int copyFile(const QString& from, const QString& to) {
  const int out =
      ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return errno;
  int error = 0;
  if (!from.isEmpty()) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    error = in < 0 ? errno : pump(in, out);
    if (in >= 0) ::close(in);
  }
  // Some file systems tell of a write that did not fit only when the file is closed.
  if (::close(out) != 0 && error == 0) error = errno;
  return error;
}

// The folder a write works in, "<file>.XXXXXX" beside the file and open to its owner only:
// the copy and whatever QSettings makes while writing it (its lock file, its new file) stay out
// of other users' reach and go with the folder. A crash leaves the folder, which
// removeLeftovers takes away.
class WorkFolder {
 public:
  WorkFolder() = default;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    if (!path_.isEmpty()) QDir(path_).removeRecursively();
  }

  // Gives the errno of a failure, 0 on success.
  int make(const QString& file) {
    QByteArray name = QFile::encodeName(file) + ".XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return errno;  // mode 0700
    path_ = QFile::decodeName(name);
    return 0;
  }

  const QString& path() const { return path_; }

 private:
  QString path_;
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
  return parseDigits(value.toString().toStdString()).value_or(fallback);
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
  if (!QDir().mkpath(info.absolutePath())) return failure(info.absolutePath(), errno);
  // Another copy of the program waits for this one, and this one for it.
  WriterLock lock;
  if (QString cause = lock.take(lockPath(), LockWaitMs); !cause.isEmpty()) return cause;

  // The folder goes beside the file a symbolic link names, and the link stays.
  const bool exists = info.exists();
  const QString target = exists ? info.canonicalFilePath() : info.absoluteFilePath();
  WorkFolder folder;
  if (const int error = folder.make(target); error != 0) {
    return failure(QFileInfo(target).absolutePath(), error);
  }
  const QString copy = folder.path() + u'/' + QFileInfo(target).fileName();
  // Failures in the folder are told by the file's name: the folder is gone by then.
  if (const int error = copyFile(exists ? target : QString(), copy); error != 0) {
    return failure(target, error);
  }
  {
    // QSettings parses the copy and writes it anew with the values, keeping its mode.
    QSettings settings(copy, QSettings::IniFormat);
    for (const ProfileValue& v : values) settings.setValue(settingsKey(v.section, v.key), text(v));
    settings.sync();
    // A format error only means that lines of a hand-edited file were dropped.
    if (settings.status() == QSettings::AccessError) {
      return failure(target, settingsFailure(folder.path()));
    }
  }
  if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) {
    return failure(target, errno);
  }
  return {};
}

void QSettingsProfile::removeLeftovers() {
  const QFileInfo info(path_);
  // Nothing was ever written where there is no folder; a path that is no file is never written.
  if (!info.absoluteDir().exists() || !usable()) return;
  // No writer is halfway through while this one holds the lock.
  WriterLock lock;
  if (!lock.take(lockPath(), LockWaitMs).isEmpty()) return;
  const QFileInfo target(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
  const std::string profileName = QFile::encodeName(target.fileName()).toStdString();
  const QDir folder = target.absoluteDir();
  const QStringList entries =
      folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    const QString entryPath = folder.filePath(entry);
    const QByteArray name = QFile::encodeName(entryPath);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    const std::string entryName = QFile::encodeName(entry).toStdString();
    if (S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
        isWriterFolderName(profileName, entryName)) {
      QDir(entryPath).removeRecursively();
    } else if (S_ISREG(st.st_mode) && isEarlierWriteName(profileName, entryName)) {
      ::unlink(name.constData());
    }
  }
}

QString QSettingsProfile::lockPath() const {
  return QFileInfo(path_).absoluteFilePath() + QStringLiteral(".lock");
}

QString defaultProfilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         toQString(strings::OrganizationName) + u'/' + toQString(strings::AppTitle) +
         QStringLiteral(".conf");
}

}  // namespace varnel
