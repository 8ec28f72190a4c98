// Period totals of phone and net time, the rounding of finished sessions to billing units and
// the limit decision. Pure logic: the caller passes the tick and the connection flags.
#pragma once

#include <cstdint>

#include "accounting/types.h"

namespace varnel {

struct UsageMeter {
  std::uint32_t ObsTime = WatchTarget::none;
  std::uint32_t HangUpTime = MaxSeconds;
  std::uint32_t AdvTimeP = 180;
  std::uint32_t AdvTimeI = 60;
  std::uint32_t TotalTimeP = 0;
  std::uint32_t TotalTimeI = 0;
  Tick phoneStartTick = 0;
  Tick netStartTick = 0;
  bool phoneSessionOpen = false;
  bool netSessionOpen = false;

  void openSession(LineKind kind, Tick now);

  // Rounds the session up to the kind's unit, adds it to the kind's total (capped at
  // MaxSeconds) and gives the new total.
  std::uint32_t closeSession(LineKind kind, Tick now);

  // The total with the running session's whole seconds, unrounded, capped at MaxSeconds.
  // `flag` is the kind's connection flag as just read.
  std::uint32_t liveTotal(LineKind kind, Tick now, bool flag) const;

  bool limitReached(Tick now, bool lineUp, bool netUp) const;

  std::uint32_t& total(LineKind kind) { return kind == LineKind::phone ? TotalTimeP : TotalTimeI; }
  std::uint32_t total(LineKind kind) const {
    return kind == LineKind::phone ? TotalTimeP : TotalTimeI;
  }
  std::uint32_t unit(LineKind kind) const { return kind == LineKind::phone ? AdvTimeP : AdvTimeI; }
  Tick startTick(LineKind kind) const {
    return kind == LineKind::phone ? phoneStartTick : netStartTick;
  }
  bool sessionOpen(LineKind kind) const {
    return kind == LineKind::phone ? phoneSessionOpen : netSessionOpen;
  }

 private:
  // The running session's whole seconds when the kind runs (flag raised, session open), else 0.
  std::uint32_t runningSeconds(LineKind kind, Tick now, bool flag) const;
};

// The session's length rounded up to the next multiple of `unit` strictly above it; units 0
// and 1 leave it as it is. Saturates at 2^32 - 1 instead of wrapping.
std::uint32_t roundUpToUnit(std::uint32_t seconds, std::uint32_t unit);

}  // namespace varnel
