// An in-memory Profile for tests. Values live in two maps keyed "Section/Key" (integers and
// texts apart, so reading an integer as a text gives the default, as a wrong type does), and
// every access is appended to `log` in order, each value of a write on its own, e.g.
//   "readInt Settings/FmtTime"   "readText Settings/WinPos"
//   "writeInt Data/TotalTimeP=0" "writeText Settings/WinPos=-20,15"
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "store/profile.h"

namespace varnel {

class FakeProfile final : public Profile {
 public:
  FakeProfile() : log(ownLog_) {}
  // Logs into `sharedLog`, so that a test can see the profile's accesses among other calls.
  explicit FakeProfile(std::vector<std::string>& sharedLog) : log(sharedLog) {}

  std::map<std::string, std::uint32_t, std::less<>> ints;
  std::map<std::string, std::string, std::less<>> texts;
  std::vector<std::string>& log;
  // How many values each write held, in order: one entry per write.
  std::vector<std::size_t> writes;

  std::uint32_t readInt(std::string_view section, std::string_view key,
                        std::uint32_t fallback) override {
    const std::string name = record("readInt", section, key);
    const auto found = ints.find(name);
    return found == ints.end() ? fallback : found->second;
  }

  std::string readText(std::string_view section, std::string_view key,
                       std::string_view fallback) override {
    const std::string name = record("readText", section, key);
    const auto found = texts.find(name);
    return found == texts.end() ? std::string(fallback) : found->second;
  }

  void write(std::span<const ProfileValue> values) override {
    writes.push_back(values.size());
    for (const ProfileValue& v : values) {
      if (const auto* number = std::get_if<std::uint32_t>(&v.value)) {
        ints[record("writeInt", v.section, v.key, std::to_string(*number))] = *number;
      } else {
        const std::string_view text = std::get<std::string_view>(v.value);
        texts[record("writeText", v.section, v.key, text)] = std::string(text);
      }
    }
  }

 private:
  // Logs the access (with "=value" for a write) and gives the map key "Section/Key".
  std::string record(std::string_view what, std::string_view section, std::string_view key,
                     std::optional<std::string_view> written = std::nullopt) {
    std::string name = std::string(section) + '/' + std::string(key);
    std::string entry = std::string(what) + ' ' + name;
    if (written) entry += '=' + std::string(*written);
    log.push_back(std::move(entry));
    return name;
  }

  std::vector<std::string> ownLog_;
};

}  // namespace varnel
