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

std::int64_t SystemClock::utcMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::time_t SystemClock::currentTime() {
  return time(nullptr);
}

LocalDate SystemClock::today() {
  const time_t now = wallClock_();
  // A laptop that travels changes the zone. Reading it again means a look at /etc/localtime,
  // which every second was most of what the idle program cost; once a minute is soon enough
  // for a date.
  if (!zoneRead_ || now < zoneReadAt_ || now - zoneReadAt_ >= 60) {
    tzset();
    zoneRead_ = true;
    zoneReadAt_ = now;
  }
  tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint32_t>(local.tm_year + 1900),
          static_cast<std::uint32_t>(local.tm_mon + 1), static_cast<std::uint32_t>(local.tm_mday)};
}

void SystemClock::sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemClock::waitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                          std::uint32_t ms, const std::function<bool()>& woken) {
  // steady_clock is CLOCK_MONOTONIC, the counter tick() reads.
  wake.wait_for(lock, std::chrono::milliseconds(ms), woken);
}

}  // namespace varnel
