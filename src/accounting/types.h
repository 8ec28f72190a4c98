// The accounting's types: date keys, the two kinds of line usage and the profile's choices.
#pragma once

#include <cstdint>

#include "base/time_types.h"

namespace varnel {

// year * 10000 + month * 100 + day, compared as a plain number.
using DateKey = std::uint32_t;

enum class LineKind { phone, net };

// Where a line was seen. The history stores it as its number: never renumber. Unknown where
// its source could not tell.
enum class LineSource : std::uint32_t { networkManager = 0, pppd = 1, unknown = 2 };

// A network interface's received and transmitted bytes, as the kernel counts them since it was
// made.
struct ByteCounters {
  std::uint64_t rx = 0;
  std::uint64_t tx = 0;
};

// Values of ObsTime. Stored as a plain number, since an edited profile may hold any value.
namespace WatchTarget {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t phone = 1;
inline constexpr std::uint32_t net = 2;
}  // namespace WatchTarget

// Values of FmtTime.
namespace TimeFormat {
inline constexpr std::uint32_t seconds = 0;
inline constexpr std::uint32_t minutes = 1;
inline constexpr std::uint32_t hours = 2;
}  // namespace TimeFormat

inline constexpr DateKey dateKey(LocalDate d) {
  return d.year * 10000 + d.month * 100 + d.day;
}

}  // namespace varnel
