// A Clock for tests: the tick and the date are what the test sets. A pause returns at once,
// moves the tick on by its length and is recorded, and logged when a log is given. Pauses may
// come from a watcher thread while the test's thread reads them under `m_`.
//
// A timed wait (the watcher's pause between looks) lasts until it is woken or the test ends it
// with endPause(), which moves the tick to the wait's end: the thread tests run on the fake tick
// alone, with no real-time sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/clock.h"

namespace varnel::test {

class FakeClock final : public Clock {
 public:
  FakeClock() = default;
  explicit FakeClock(std::vector<std::string>& log) : log_(&log) {}

  Tick tick() override { return now; }
  LocalDate today() override { return date; }
  std::int64_t utcMs() override { return utc; }
  void sleep(std::uint32_t ms) override {
    std::lock_guard lock(m_);
    sleeps.push_back(ms);
    if (log_ != nullptr) log_->push_back("sleep " + std::to_string(ms));
    now += ms;
  }
  void waitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, std::uint32_t ms,
               const std::function<bool()>& woken) override {
    const Tick start = now;
    {
      std::lock_guard guard(m_);
      waits.push_back(ms);
      wait_ = {&wake, lock.mutex(), ++waitsBegun_, ms};
    }
    waitBegun_.notify_all();
    wake.wait(lock, [&] { return woken() || static_cast<Tick>(now - start) >= ms; });
    std::lock_guard guard(m_);
    wait_ = {};
  }

  // The test's thread: waits for a timed wait that it has not ended yet, then moves the tick on
  // by the wait's length and wakes it. False when none begins within 10 s of real time.
  bool endPause() {
    Wait w;
    {
      std::unique_lock lock(m_);
      const bool begun = waitBegun_.wait_for(lock, std::chrono::seconds(10), [this] {
        return wait_.wake != nullptr && wait_.serial != lastEnded_;
      });
      if (!begun) return false;
      w = wait_;
      lastEnded_ = w.serial;
      now += w.ms;
    }
    // Through the waiter's mutex, so that the wake cannot fall between its test and its wait.
    { std::lock_guard waiter(*w.mutex); }
    w.wake->notify_all();
    return true;
  }

  // Read on a watcher thread while the test moves it.
  std::atomic<Tick> now{0};
  LocalDate date{2001, 4, 10};
  std::int64_t utc = 986'860'800'000;  // 2001-04-10T00:00:00Z
  std::mutex m_;
  std::vector<std::uint32_t> sleeps;
  std::vector<std::uint32_t> waits;  // the length of each timed wait begun

 private:
  struct Wait {
    std::condition_variable* wake = nullptr;
    std::mutex* mutex = nullptr;
    std::uint64_t serial = 0;
    std::uint32_t ms = 0;
  };

  std::vector<std::string>* log_ = nullptr;
  Wait wait_;  // the one under way
  std::uint64_t waitsBegun_ = 0;
  std::uint64_t lastEnded_ = 0;
  std::condition_variable waitBegun_;
};

}  // namespace varnel::test
