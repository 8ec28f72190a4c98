// Time, date and pauses, behind one interface so that logic runs in tests on a fake.
#pragma once

#include <cstdint>

#include "framework/clock_types.h"

namespace varnel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic counter that stops while the machine sleeps, truncated to
  // 32 bits.
  virtual Tick tick() = 0;
  // Today's local date.
  virtual LocalDate today() = 0;
  // Pauses the calling thread.
  virtual void sleep(std::uint32_t ms) = 0;
};

// The machine's clock: CLOCK_MONOTONIC, which leaves out the time asleep, and the local date
// in the time zone as it stands at each call.
class SystemClock final : public Clock {
 public:
  Tick tick() override;
  LocalDate today() override;
  void sleep(std::uint32_t ms) override;
};

}  // namespace varnel
