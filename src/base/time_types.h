// What a clock gives: the 32-bit tick with its spans, and the local date; and the cap of every
// total. The clock, the accounting and the watcher all sit on it.
#pragma once

#include <cstdint>

namespace varnel {

// Milliseconds of a monotonic counter, 32 bits; spans are taken modulo 2^32.
using Tick = std::uint32_t;

// A local calendar date: month 1 to 12, day of the month.
struct LocalDate {
  std::uint32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
};

// The time from `since` to `now` in milliseconds, correct across the wrap of the counter.
inline constexpr std::uint32_t elapsedMs(Tick since, Tick now) {
  return now - since;
}

inline constexpr std::uint32_t elapsedSeconds(Tick since, Tick now) {
  return elapsedMs(since, now) / 1000;
}

// 999 hours 59 minutes 59 seconds: the cap of every total.
inline constexpr std::uint32_t MaxSeconds = 3599999;

}  // namespace varnel
