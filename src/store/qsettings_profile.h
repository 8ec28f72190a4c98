// The per-user profile as an INI file read and written through QSettings.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <utility>

#include "framework/error_log.h"
#include "store/profile.h"

namespace varnel {

// Every call opens the file afresh, does its one operation and, for a write, replaces the
// file at once: under the lock, QSettings writes a complete new copy with all the values of
// the write, which is renamed over the file, so the file always holds a complete set of
// values. The copy is made in a folder of its own beside the file, "<file>.XXXXXX", open to
// its owner only, as the copy holds the password hash; whatever QSettings makes while writing
// stays in there and goes with it. The file is used only while it is a regular file (a
// symbolic link to one is followed); anything else reads as absent and is never written.
// Writers hold an flock on "<file>.lock", waited for a bounded time. A write that fails is
// dropped, with one line in the error log.
class QSettingsProfile final : public Profile {
 public:
  QSettingsProfile(QString path, ErrorLog& log) : path_(std::move(path)), log_(log) {}

  // The longest wait for the writers' lock; a writer holds it for a few milliseconds.
  static constexpr int LockWaitMs = 250;

  std::uint32_t readInt(std::string_view section, std::string_view key,
                        std::uint32_t fallback) override;
  std::string readText(std::string_view section, std::string_view key,
                       std::string_view fallback) override;
  void write(std::span<const ProfileValue> values) override;

  // Removes what writes cut short by a crash left beside the file: the folders of writes of
  // this version and the copies, lock files and new files of earlier versions, those of the
  // user only. Under the writers' lock, so no write is halfway through; when another copy of
  // the program holds it for longer than LockWaitMs, nothing is removed. Called at start.
  void removeLeftovers();

  const QString& path() const { return path_; }

 private:
  QVariant read(std::string_view section, std::string_view key);
  // Gives the cause of a failure, empty on success.
  QString replaceFile(std::span<const ProfileValue> values);
  // Whether the path may be read and written; says once in the log when not.
  bool usable();
  QString lockPath() const;

  QString path_;
  ErrorLog& log_;
  bool refusedNotice_ = false;
};

// $XDG_CONFIG_HOME/Quillfen/Varnel.conf, by default ~/.config/Quillfen/Varnel.conf.
QString defaultProfilePath();

}  // namespace varnel
