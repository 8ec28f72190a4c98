/*
 * Counts phone and net time as sessions that open at a tick and close into the period's total.
 * While a session runs, its seconds are worked out from the start tick on each question and not
 * stored. A finished session counts rounded up to its unit, a running one to the second.
 */
#include "accounting/usage_meter.h"

#include <algorithm>
#include <limits>

namespace varnel {

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// Sums of values from an edited profile may pass 32 bits; they stop at 2^32 - 1.
std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, kMax32));
}

}  // namespace

std::uint32_t roundUpToUnit(std::uint32_t seconds, std::uint32_t unit) {
  if (unit <= 1) return seconds;
  // A session already on a multiple still gains a whole unit: with unit 60, 59 becomes 60 but 60
  // becomes 120.
  return saturatingAdd(seconds, unit - seconds % unit);
}

void UsageMeter::openSession(LineKind kind, Tick now) {
  if (kind == LineKind::phone) {
    phoneStartTick = now;
    phoneSessionOpen = true;
  } else {
    netStartTick = now;
    netSessionOpen = true;
  }
}

// The session must be open: its flag is not looked at, and a second close would add the time since
// the old start again.
std::uint32_t UsageMeter::closeSession(LineKind kind, Tick now) {
  const std::uint32_t session = roundUpToUnit(elapsedSeconds(startTick(kind), now), unit(kind));
  std::uint32_t& t = total(kind);
  t = std::min(saturatingAdd(t, session), MaxSeconds);
  (kind == LineKind::phone ? phoneSessionOpen : netSessionOpen) = false;
  return t;
}

std::uint32_t UsageMeter::runningSeconds(LineKind kind, Tick now, bool flag) const {
  return flag && sessionOpen(kind) ? elapsedSeconds(startTick(kind), now) : 0;
}

std::uint32_t UsageMeter::liveTotal(LineKind kind, Tick now, bool flag) const {
  return std::min(saturatingAdd(total(kind), runningSeconds(kind, now, flag)), MaxSeconds);
}

bool UsageMeter::limitReached(Tick now, bool lineUp, bool netUp) const {
  if (ObsTime == WatchTarget::none) return false;
  // Either line is enough to go on: with net watched and only the phone line up, a net total
  // already at the limit still gives true.
  if (!lineUp && !netUp) return false;
  LineKind kind;
  bool flag;
  if (ObsTime == WatchTarget::phone) {
    kind = LineKind::phone;
    flag = lineUp;
  } else if (ObsTime == WatchTarget::net) {
    kind = LineKind::net;
    flag = netUp;
  } else {
    return false;
  }
  // Not capped: the comparison sees the true sum (saturated only past 32 bits).
  return saturatingAdd(total(kind), runningSeconds(kind, now, flag)) >= HangUpTime;
}

}  // namespace varnel
