#include "accounting/idle_window.h"

#include <algorithm>
#include <limits>

namespace varnel {

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// The bytes one counter counted since its last reading, or nothing when it went back because its
// interface was made anew. A 32-bit counter (older drivers) starts again at 0 after 2^32 - 1:
// taken modulo 2^32 the step is then small. A counter made anew after less than 2 GiB goes back by
// more than half of that range; one made anew after more passes for a wrap, which only counts
// traffic that was not there, and so never hangs up on a guess.
std::optional<std::uint64_t> step(std::uint64_t before, std::uint64_t now) {
  if (now >= before) return now - before;
  if (before <= kMax32) {
    const auto wrapped = static_cast<std::uint32_t>(now - before);
    if (wrapped < 0x80000000u) return wrapped;
  }
  return std::nullopt;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > kMax64 - a ? kMax64 : a + b;
}

}  // namespace

void IdleWindow::restart() {
  disabled_ = false;
  last_.reset();
  samples_.clear();
}

void IdleWindow::begin(Tick now, ByteCounters counters) {
  last_ = counters;
  lastTick_ = now;
  clockMs_ = 0;
  bytes_ = 0;
  samples_.assign(1, Sample{0, 0});
}

IdleWindow::Verdict IdleWindow::observe(Tick now, std::optional<ByteCounters> counters,
                                        std::uint32_t idleSeconds,
                                        std::uint32_t idleBytesPerMinute) {
  if (disabled_) return Verdict::off;
  if (idleSeconds == 0) {
    // Turned on again later, the window starts then.
    last_.reset();
    samples_.clear();
    return Verdict::off;
  }
  if (!counters) {
    restart();
    disabled_ = true;
    return Verdict::unreadable;
  }
  if (!last_) {
    begin(now, *counters);
    return Verdict::busy;
  }
  const auto rx = step(last_->rx, counters->rx);
  const auto tx = step(last_->tx, counters->tx);
  if (!rx || !tx) {
    begin(now, *counters);
    return Verdict::busy;
  }
  clockMs_ += elapsedMs(lastTick_, now);
  lastTick_ = now;
  last_ = counters;
  bytes_ = saturatingAdd(bytes_, saturatingAdd(*rx, *tx));

  const std::uint64_t windowMs = std::uint64_t{idleSeconds} * 1000;
  if (clockMs_ - samples_.back().atMs >= std::max<std::uint64_t>(windowMs / MaxSamples, 1)) {
    samples_.push_back({clockMs_, bytes_});
  }
  while (samples_.size() >= 2 && clockMs_ - samples_[1].atMs >= windowMs) samples_.pop_front();

  // From the latest sample at or before the window's start: never less than the window's traffic.
  const Sample& from = samples_.front();
  if (clockMs_ - from.atMs < windowMs) return Verdict::busy;
  const std::uint64_t allowed = std::uint64_t{idleBytesPerMinute} * idleSeconds / 60;
  return bytes_ - from.bytes <= allowed ? Verdict::idle : Verdict::busy;
}

}  // namespace varnel
