// Types shared by every subsystem: ticks, durations, dates and the two kinds of line usage.
#pragma once

#include <cstdint>

namespace varnel {

// Milliseconds since system start, 32 bits; spans are taken modulo 2^32.
using Tick = std::uint32_t;

// year * 10000 + month * 100 + day, compared as a plain number.
using DateKey = std::uint32_t;

// 999 hours 59 minutes 59 seconds: the cap of every total.
inline constexpr std::uint32_t MaxSeconds = 3599999;

enum class LineKind { phone, net };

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

// A local calendar date: month 1 to 12, day of the month.
struct LocalDate {
  std::uint32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
};

inline constexpr DateKey dateKey(LocalDate d) {
  return d.year * 10000 + d.month * 100 + d.day;
}

// The time from `since` to `now` in milliseconds, correct across the wrap of the counter.
inline constexpr std::uint32_t elapsedMs(Tick since, Tick now) {
  return now - since;
}

inline constexpr std::uint32_t elapsedSeconds(Tick since, Tick now) {
  return elapsedMs(since, now) / 1000;
}

}  // namespace varnel
