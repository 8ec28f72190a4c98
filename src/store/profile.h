// The per-user profile: integers and texts by section and key. Every call is one complete
// access (open, read or write, close); nothing is cached. A failed read gives the default, a
// failed write is dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace varnel {

// One value to write: an integer or a text.
struct ProfileValue {
  std::string_view section;
  std::string_view key;
  std::variant<std::uint32_t, std::string_view> value;
};

class Profile {
 public:
  virtual ~Profile() = default;
  virtual std::uint32_t readInt(std::string_view section, std::string_view key,
                                std::uint32_t fallback) = 0;
  virtual std::string readText(std::string_view section, std::string_view key,
                               std::string_view fallback) = 0;
  // Writes the values together, in their order: afterwards the profile holds all of them or,
  // should the write fail, none.
  virtual void write(std::span<const ProfileValue> values) = 0;
};

}  // namespace varnel
