// The per-user profile: integers and texts by section and key. Every call is one complete
// access (open, read or write, close); nothing is cached. A failed read gives the default, a
// failed write is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

class Profile {
 public:
  virtual ~Profile() = default;
  virtual std::uint32_t readInt(std::string_view section, std::string_view key,
                                std::uint32_t fallback) = 0;
  virtual std::string readText(std::string_view section, std::string_view key,
                               std::string_view fallback) = 0;
  virtual void writeInt(std::string_view section, std::string_view key, std::uint32_t value) = 0;
  virtual void writeText(std::string_view section, std::string_view key, std::string_view text) = 0;
};

}  // namespace varnel
