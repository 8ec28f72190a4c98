/*
 * Turns ticks, wall-clock readings and date keys into the facts the history keeps and charts. A
 * date key is a decimal number such as 20261201, so keys compare in date order and their parts
 * come out by division. A month's step back or a day's step forward may give a day its month
 * lacks, and normalisedDate carries that to the first of the next month. localTimeOf finds a
 * session's local day, and usageByDay adds the sessions up by those days. Nothing here holds state
 * between calls.
 */
#include "history/record_rules.h"

#include <algorithm>

namespace varnel {

namespace {

constexpr std::uint32_t yearOf(DateKey d) {
  return d / 10000;
}
constexpr std::uint32_t monthOf(DateKey d) {
  return d / 100 % 100;
}
constexpr std::uint32_t dayOf(DateKey d) {
  return d % 100;
}

bool isLeapYear(std::uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; the callers check with hasMonth first.
std::uint32_t daysInMonth(std::uint32_t year, std::uint32_t month) {
  static constexpr std::uint32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The day is not held against its month's length: keys such as 20270231 must pass, so that
// normalisedDate can carry them on.
bool hasMonth(DateKey d) {
  return monthOf(d) >= 1 && monthOf(d) <= 12 && dayOf(d) >= 1;
}

// Rounds down for a positive `b`: -1 by 1000 gives -1, where plain division gives 0. Moments
// before 1970 need this.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

// Days since 1970-01-01 to the civil date of the proleptic Gregorian calendar.
void civilFromDays(std::int64_t days, LocalDateTime& t) {
  // Counts from 1 March of year 0, which puts the leap day last in the year. Day 0 becomes 719468:
  // era 4, year 369 of it, day 306 of that year, mp 10, so 1 January; January and February add the
  // year back, giving 1970.
  days += 719468;
  const std::int64_t era = floorDiv(days, 146097);
  const auto dayOfEra = static_cast<std::uint32_t>(days - era * 146097);
  const std::uint32_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::uint32_t mp = (5 * dayOfYear + 2) / 153;
  t.day = dayOfYear - (153 * mp + 2) / 5 + 1;
  t.month = mp < 10 ? mp + 3 : mp - 9;
  t.year = std::int64_t{yearOfEra} + era * 400 + (t.month <= 2 ? 1 : 0);
}

}  // namespace

std::int64_t utcAtTick(Tick at, Tick now, std::int64_t utcNowMs) {
  return std::max<std::int64_t>(utcNowMs - elapsedMs(at, now), 0);
}

SessionRecord finishedSession(LineKind kind, const SessionStart& start, Tick end,
                              std::uint32_t unit, SessionEnd ended) {
  const std::uint32_t ms = elapsedMs(start.tick, end);
  // Part seconds are dropped, so 59,999 ms record 59 seconds. The end time keeps the full
  // milliseconds, even where the seconds are capped.
  const std::uint32_t seconds = std::min(ms / 1000, MaxSeconds);
  return {kind,
          start.utcMs,
          start.utcMs + ms,
          seconds,
          std::min(roundUpToUnit(seconds, unit), MaxSeconds),
          unit,
          start.connection,
          start.source,
          ended};
}

DateKey normalisedDate(DateKey date) {
  if (!hasMonth(date)) return date;
  const std::uint32_t year = yearOf(date);
  const std::uint32_t month = monthOf(date);
  if (dayOf(date) <= daysInMonth(year, month)) return date;
  // 20270231 becomes 20270301. The December case serves dayAfter, which passes 20261232 and gets
  // 20270101.
  return month == 12 ? dateKey({year + 1, 1, 1}) : dateKey({year, month + 1, 1});
}

DateKey dayBefore(DateKey date) {
  if (!hasMonth(date)) return date;
  const std::uint32_t year = yearOf(date);
  const std::uint32_t month = monthOf(date);
  if (dayOf(date) > 1) return date - 1;
  if (month == 1) return dateKey({year - 1, 12, 31});
  return dateKey({year, month - 1, daysInMonth(year, month - 1)});
}

DateKey periodStartBefore(DateKey next) {
  if (!hasMonth(next)) return next;
  const std::uint32_t year = yearOf(next);
  const std::uint32_t month = monthOf(next);
  const LocalDate before =
      month == 1 ? LocalDate{year - 1, 12, dayOf(next)} : LocalDate{year, month - 1, dayOf(next)};
  // For 20270331 the month before gives 20270231, which becomes 20270301.
  return normalisedDate(dateKey(before));
}

DateKey runningPeriodStart(const BillingPeriod& period, LocalDate today) {
  if (period.ResetDay == 0 || period.ResetDayNext == 0) return dateKey(today);
  // The smaller key keeps the start from lying after today when the next reset is more than a
  // month off.
  return std::min(periodStartBefore(period.ResetDayNext), dateKey(today));
}

std::optional<PeriodClose> periodAtReset(DateKey nextBefore, DateKey nextAfter,
                                         const UsageMeter& before) {
  if (nextBefore == 0) return std::nullopt;
  const DateKey start = periodStartBefore(nextBefore);
  return PeriodClose{start,
                     std::max(dayBefore(normalisedDate(nextBefore)), start),
                     before.TotalTimeP,
                     before.TotalTimeI,
                     before.HangUpTime,
                     before.ObsTime,
                     periodStartBefore(nextAfter)};
}

std::vector<Correction> correctionsOf(const UsageMeter& before, const UsageMeter& after,
                                      std::int64_t atUtcMs) {
  std::vector<Correction> events;
  for (const LineKind kind : {LineKind::phone, LineKind::net}) {
    if (before.total(kind) != after.total(kind)) {
      events.push_back({kind, atUtcMs, before.total(kind), after.total(kind)});
    }
  }
  return events;
}

LocalDateTime localTimeOf(std::int64_t utcMs, int offsetSeconds) {
  const std::int64_t local = floorDiv(utcMs, 1000) + offsetSeconds;
  const std::int64_t days = floorDiv(local, 86400);
  const auto second = static_cast<std::uint32_t>(local - days * 86400);
  LocalDateTime t;
  civilFromDays(days, t);
  t.hour = second / 3600;
  t.minute = second / 60 % 60;
  t.second = second % 60;
  return t;
}

DateKey dayAfter(DateKey date) {
  if (!hasMonth(date)) return date + 1;
  return normalisedDate(date + 1);
}

std::vector<DayUsage> usageByDay(std::span<const SessionRecord> sessions, DateKey first,
                                 DateKey last, std::uint32_t watched, UtcOffsetAt offsetAt) {
  std::vector<DayUsage> days;
  // dayAfter moves on even from a key that is no date, and the cap bounds the list when `last`
  // lies far off.
  for (DateKey d = first; d <= last && days.size() < MaxChartDays; d = dayAfter(d)) {
    days.push_back({d});
  }
  if (days.empty()) return days;
  for (const SessionRecord& s : sessions) {
    const LocalDateTime t = localTimeOf(s.startUtcMs, offsetAt(floorDiv(s.startUtcMs, 1000)));
    const DateKey day =
        t.year < 0 ? 0 : dateKey({static_cast<std::uint32_t>(t.year), t.month, t.day});
    auto at = std::lower_bound(days.begin(), days.end(), day,
                               [](const DayUsage& u, DateKey d) { return u.day < d; });
    // lower_bound gives the first day for an earlier session and the end for a later one; stepping
    // back is valid because the list is not empty.
    if (at == days.end()) --at;
    std::uint32_t& sum = s.kind == LineKind::phone ? at->phone : at->net;
    // Each part is capped before adding, which keeps a huge stored value from wrapping the sum.
    sum = std::min(sum + std::min(s.rounded, MaxSeconds), MaxSeconds);
  }
  std::uint32_t toDate = 0;
  for (DayUsage& u : days) {
    if (watched == WatchTarget::phone) toDate += u.phone;
    if (watched == WatchTarget::net) toDate += u.net;
    toDate = std::min(toDate, MaxSeconds);
    u.watchedToDate = toDate;
  }
  return days;
}

std::uint64_t costYen(std::uint32_t rounded, std::uint32_t unit, std::uint32_t price) {
  // With a unit of 60, 61 seconds make (61 + 59) / 60 = 2 units. The 64-bit sum cannot wrap near
  // the top of the 32-bit range.
  const std::uint64_t units = unit <= 1 ? rounded : (std::uint64_t{rounded} + unit - 1) / unit;
  return units * price;
}

}  // namespace varnel
