// The cap of one call: [Settings] MaxCallTime, the seconds of phone time that one call may last
// (0: no cap), with warnings before it. Independent of the period's limit. Pure logic: the caller
// passes the meter, the tick and the phone flag.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "accounting/types.h"
#include "accounting/usage_meter.h"
#include "accounting/warn_before.h"

namespace varnel {

// Whether the running call has lasted `maxCallTime` seconds: its phone session is open and the
// line up.
bool callCapReached(const UsageMeter& meter, std::uint32_t maxCallTime, Tick now, bool lineUp);

// Warnings before the cap, at those of the WarnBefore thresholds that are shorter than the cap
// (a longer one would only warn as the call begins), each told once per call.
class CallCapWarnings {
 public:
  CallCapWarnings() : CallCapWarnings(parseWarnBefore(DefaultWarnBefore)) {}
  explicit CallCapWarnings(std::vector<std::uint32_t> thresholds);

  // At a tick: the seconds left when the running call has passed a threshold not yet told in it.
  // A new call or another cap arms the thresholds again.
  std::optional<std::uint32_t> check(const UsageMeter& meter, std::uint32_t maxCallTime, Tick now,
                                     bool lineUp);

 private:
  std::vector<std::uint32_t> all_;
  WarningThresholds armed_;
  // The call (by its start) and the cap the thresholds are armed for.
  std::optional<Tick> armedCall_;
  std::uint32_t armedCap_ = 0;
};

// Why the line is hung up at a tick. When several rules want it at once, the line is hung up once
// and the most specific reason is told: the line gone quiet (this call, now), then the call's cap
// (this call), then the period's limit.
enum class CutReason { none, limit, callCap, idle };

constexpr CutReason cutReason(bool limitReached, bool capReached, bool idle) {
  if (idle) return CutReason::idle;
  if (capReached) return CutReason::callCap;
  if (limitReached) return CutReason::limit;
  return CutReason::none;
}

}  // namespace varnel
