#include <time.h>

#include <chrono>
#include <thread>

#include "framework/clock.h"

namespace varnel {

Tick SystemClock::tick() {
  timespec ts{};
  // Stops while the machine sleeps: a line that a suspend drops is not billed for the night.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<Tick>(ms);  // wraps every ~49.7 days, as callers expect
}

LocalDate SystemClock::today() {
  const time_t now = time(nullptr);
  tm local{};
  tzset();  // localtime_r reads the zone once; a laptop that travels changes it
  localtime_r(&now, &local);
  return {static_cast<std::uint32_t>(local.tm_year + 1900),
          static_cast<std::uint32_t>(local.tm_mon + 1), static_cast<std::uint32_t>(local.tm_mday)};
}

void SystemClock::sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace varnel
