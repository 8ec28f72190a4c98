// The rules of the usage history: what a finished session records, which dates a period ends
// with at the monthly reset, which corrections a change of the totals makes, and what a call
// costs. Pure logic: ticks, dates and wall-clock readings come from the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounting/billing_period.h"
#include "accounting/types.h"
#include "accounting/usage_meter.h"
#include "history/history_types.h"

namespace varnel {

// A session as it opens: the tick the watcher stamped it with, the wall clock at that tick,
// and the line's name.
struct SessionStart {
  Tick tick = 0;
  std::int64_t utcMs = 0;
  std::string connection;
  LineSource source = LineSource::networkManager;
};

// The wall-clock time of the tick `at`, from a reading `utcNowMs` taken at the tick `now`.
std::int64_t utcAtTick(Tick at, Tick now, std::int64_t utcNowMs);

// The record of a session closed at the tick `end`. Its length comes from the tick alone, and
// its end is its start plus that length: a wall clock set back or moved to another zone during
// the call changes neither.
SessionRecord finishedSession(LineKind kind, const SessionStart& start, Tick end,
                              std::uint32_t unit, SessionEnd ended);

// A day past its month's end (ResetDay 31 in a shorter month) is the first of the next month,
// as the reset comparison of plain numbers makes it. Keys that are no date stay as they are.
DateKey normalisedDate(DateKey date);
DateKey dayBefore(DateKey date);

// The start of the period that the reset on `next` ends: the reset day a month earlier.
DateKey periodStartBefore(DateKey next);

// The running period's start as the profile tells it; today where the period never resets or
// has never been scheduled.
DateKey runningPeriodStart(const BillingPeriod& period, LocalDate today);

// The period that a reset ended, from ResetDayNext before and after it and the meter before
// it. Nothing on the first start, when no period ran. Months that passed while the program did
// not run are no period: nothing was measured in them.
std::optional<PeriodClose> periodAtReset(DateKey nextBefore, DateKey nextAfter,
                                         const UsageMeter& before);

// One event for each total that the settings changed.
std::vector<Correction> correctionsOf(const UsageMeter& before, const UsageMeter& after,
                                      std::int64_t atUtcMs);

// Yen for `rounded` seconds at `price` a billing unit, each started unit in full; units 0 and 1
// bill by the second.
std::uint64_t costYen(std::uint32_t rounded, std::uint32_t unit, std::uint32_t price);

}  // namespace varnel
