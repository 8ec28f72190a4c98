// A Clock for tests: the tick and the date are what the test sets. A pause returns at once,
// moves the tick on by its length and is recorded, and logged when a log is given. Pauses may
// come from a watcher thread while the test's thread reads them under `m_`.
#pragma once

#include <atomic>
#include <cstdint>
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
  void sleep(std::uint32_t ms) override {
    std::lock_guard lock(m_);
    sleeps.push_back(ms);
    if (log_ != nullptr) log_->push_back("sleep " + std::to_string(ms));
    now += ms;
  }

  // Read on a watcher thread while the test moves it.
  std::atomic<Tick> now{0};
  LocalDate date{2001, 4, 10};
  std::mutex m_;
  std::vector<std::uint32_t> sleeps;

 private:
  std::vector<std::string>* log_ = nullptr;
};

}  // namespace varnel::test
