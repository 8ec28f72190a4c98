// Idle hang-up: whether the line has carried at most `IdleBytes` a minute over the last
// `IdleHangUp` seconds, judged from its network interface's byte counters as read at each tick.
// Pure logic: the caller passes the tick and the counters.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "accounting/types.h"

namespace varnel {

// [Settings] IdleBytes: keep-alives and stray name lookups of this much still leave a line idle.
inline constexpr std::uint32_t DefaultIdleBytes = 1024;

class IdleWindow {
 public:
  enum class Verdict {
    // Traffic, or not yet a whole window watched.
    busy,
    // No more than the allowed bytes over the whole window: hang up.
    idle,
    // The counters could not be read: the rule is off for this call from now on. Given once.
    unreadable,
    // IdleHangUp 0, or the rule is off for this call.
    off,
  };

  // A new call: forgets what was read, and turns the rule on again after an unreadable counter.
  void restart();

  // At a tick while the line is established: `counters` as just read, or nothing when they could
  // not be read. `idleSeconds` and `idleBytesPerMinute` are the settings in force, which may
  // change between ticks.
  Verdict observe(Tick now, std::optional<ByteCounters> counters, std::uint32_t idleSeconds,
                  std::uint32_t idleBytesPerMinute);

  // What is kept of a window at most, so that a window of days costs no more than one of minutes.
  // The hang-up comes at most a 64th of the window late for it.
  static constexpr std::uint64_t MaxSamples = 64;

 private:
  // Bytes since the window began, as they stood at a moment of the window's own clock.
  struct Sample {
    std::uint64_t atMs;
    std::uint64_t bytes;
  };

  void begin(Tick now, ByteCounters counters);

  bool disabled_ = false;
  std::optional<ByteCounters> last_;
  Tick lastTick_ = 0;
  // Milliseconds since the window began, in 64 bits: a window may outlast the tick's wrap.
  std::uint64_t clockMs_ = 0;
  std::uint64_t bytes_ = 0;
  // Oldest first; the first is the latest one at or before the window's start.
  std::deque<Sample> samples_;
};

}  // namespace varnel
