// Time, date and pauses, behind one interface so that logic runs in tests on a fake.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

#include "base/time_types.h"

namespace varnel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic counter that stops while the machine sleeps, truncated to
  // 32 bits.
  virtual Tick tick() = 0;
  // Today's local date.
  virtual LocalDate today() = 0;
  // The wall clock: milliseconds since 1970 in UTC. It may jump (set by hand, by NTP), so it
  // dates events and never measures them.
  virtual std::int64_t utcMs() = 0;
  // Pauses the calling thread.
  virtual void sleep(std::uint32_t ms) = 0;
  // Waits on `wake` until `woken()` holds or `ms` have passed on this clock, with `lock` held on
  // entry and on return, as condition_variable::wait_for does: the watcher's pause between two
  // looks.
  virtual void waitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                       std::uint32_t ms, const std::function<bool()>& woken) = 0;
};

// The machine's clock: CLOCK_MONOTONIC, which leaves out the time asleep, and the local date
// in the time zone as it stands, read again at most once a minute.
class SystemClock final : public Clock {
 public:
  // The wall clock today() reads; another one only in tests.
  using WallClock = std::time_t (*)();
  explicit SystemClock(WallClock wallClock = &currentTime) : wallClock_(wallClock) {}

  Tick tick() override;
  LocalDate today() override;
  std::int64_t utcMs() override;
  void sleep(std::uint32_t ms) override;
  void waitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, std::uint32_t ms,
               const std::function<bool()>& woken) override;

 private:
  static std::time_t currentTime();

  WallClock wallClock_;
  std::time_t zoneReadAt_ = 0;
  bool zoneRead_ = false;
};

}  // namespace varnel
