// The per-user profile as an INI file read and written through QSettings.
#pragma once

#include <QString>
#include <utility>

#include "store/profile.h"

namespace varnel {

// Every call opens the file afresh, does its one operation and, for a write, replaces the
// file at once (QSettings writes a new file and renames it over the old one, so the file
// always holds a complete set of values). The file is kept readable by its owner only, as it
// holds the password hash. Writes that fail are dropped silently.
class QSettingsProfile final : public Profile {
 public:
  explicit QSettingsProfile(QString path) : path_(std::move(path)) {}

  std::uint32_t readInt(std::string_view section, std::string_view key,
                        std::uint32_t fallback) override;
  std::string readText(std::string_view section, std::string_view key,
                       std::string_view fallback) override;
  void writeInt(std::string_view section, std::string_view key, std::uint32_t value) override;
  void writeText(std::string_view section, std::string_view key, std::string_view text) override;

  const QString& path() const { return path_; }

 private:
  void write(std::string_view section, std::string_view key, const QString& value);

  QString path_;
};

// $XDG_CONFIG_HOME/Quillfen/Varnel.conf, by default ~/.config/Quillfen/Varnel.conf.
QString defaultProfilePath();

}  // namespace varnel
