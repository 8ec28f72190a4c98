/*
 * Judges at each tick whether the running call has used up its cap, and which warning is due
 * before that. The cap test keeps nothing between ticks, while the warnings remember the call, by
 * its start tick, and the cap they were armed for.
 */
#include "accounting/call_cap.h"

#include <utility>

namespace varnel {

bool callCapReached(const UsageMeter& meter, std::uint32_t maxCallTime, Tick now, bool lineUp) {
  return maxCallTime != 0 && lineUp && meter.phoneSessionOpen &&
         elapsedSeconds(meter.phoneStartTick, now) >= maxCallTime;
}

CallCapWarnings::CallCapWarnings(std::vector<std::uint32_t> thresholds)
    : all_(std::move(thresholds)) {}

std::optional<std::uint32_t> CallCapWarnings::check(const UsageMeter& meter,
                                                    std::uint32_t maxCallTime, Tick now,
                                                    bool lineUp) {
  if (maxCallTime == 0 || !lineUp || !meter.phoneSessionOpen) {
    // Forgetting the call here arms the next one afresh even if it starts at the same tick value.
    armedCall_.reset();
    return std::nullopt;
  }
  if (armedCall_ != meter.phoneStartTick || armedCap_ != maxCallTime) {
    std::vector<std::uint32_t> shorter;
    for (const std::uint32_t s : all_) {
      if (s < maxCallTime) shorter.push_back(s);
    }
    armed_ = WarningThresholds(shorter);
    armedCall_ = meter.phoneStartTick;
    armedCap_ = maxCallTime;
  }
  const std::uint32_t used = elapsedSeconds(meter.phoneStartTick, now);
  if (used >= maxCallTime) return std::nullopt;
  const std::uint32_t left = maxCallTime - used;
  // One late tick may pass several thresholds and still gives one warning: with 300 and 60 armed,
  // 50 seconds left marks both.
  if (!armed_.pass(left)) return std::nullopt;
  return left;
}

}  // namespace varnel
