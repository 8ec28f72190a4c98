// The rules of the usage history: what a finished session records, which dates a period ends
// with at the monthly reset, which corrections a change of the totals makes, and what a call
// costs. Pure logic: ticks, dates and wall-clock readings come from the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// A moment as the local clock shows it, `offsetSeconds` east of UTC.
struct LocalDateTime {
  std::int64_t year = 0;
  std::uint32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalDateTime localTimeOf(std::int64_t utcMs, int offsetSeconds);

// The local time's offset from UTC in seconds at a moment given in UTC seconds (the zone's
// rule at that moment, summer time included).
using UtcOffsetAt = int (*)(std::int64_t utcSeconds);

DateKey dayAfter(DateKey date);

// One bar of the chart of a period's days: the rounded seconds of the sessions that began on
// that local day, and the watched kind's total from the period's start to the day's end.
struct DayUsage {
  DateKey day = 0;
  std::uint32_t phone = 0;
  std::uint32_t net = 0;
  std::uint32_t watchedToDate = 0;

  friend bool operator==(const DayUsage&, const DayUsage&) = default;
};
// The longest run of days a chart shows: a period is a month at most, unless the profile was
// edited by hand.
inline constexpr std::size_t MaxChartDays = 62;
// Every day from `first` to `last` (at most MaxChartDays); a session dated outside them counts
// on the nearer end (a call that began before the reset counts on its first day).
std::vector<DayUsage> usageByDay(std::span<const SessionRecord> sessions, DateKey first,
                                 DateKey last, std::uint32_t watched, UtcOffsetAt offsetAt);

// Yen for `rounded` seconds at `price` a billing unit, each started unit in full; units 0 and 1
// bill by the second.
std::uint64_t costYen(std::uint32_t rounded, std::uint32_t unit, std::uint32_t price);

}  // namespace varnel
