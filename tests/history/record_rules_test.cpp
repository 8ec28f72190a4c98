/*
 * Pins down the arithmetic behind the usage history with tables of fixed inputs and results. The
 * first tests turn ticks into session records and resets into closed periods; the reset cases run
 * the real BillingPeriod first and feed its new date to the rule, so the two can't drift apart.
 * Further tests cover corrections and cost. The last block spreads sessions over the local days of
 * a period for the chart. The functions get their times, dates and zone offsets as arguments, so
 * no case depends on the current date.
 */
#include "history/record_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace varnel {
namespace {

constexpr std::int64_t kMorning = 1'797'500'000'000;  // a morning in December 2026, UTC

TEST(FinishedSession, LengthFromTheTickRoundedToTheUnit) {
  struct Case {
    const char* what;
    Tick start, end;
    std::uint32_t unit, seconds, rounded;
  };
  // Seconds are cut from the tick difference, then raised to the next unit: 125 s gives (125 / 180
  // + 1) * 180 = 180, and a full 180 s gives 360. Units 0 and 1 skip that step, so 61 s stays 61.
  // Across the wrap, unsigned subtraction gives 0x2000 = 8192 ms, so 8 s. From tick 1 to tick 0 is
  // 4,294,967 s, above MaxSeconds, and both lengths are capped.
  const Case cases[] = {
      {"a call of 125.5 s", 1000, 126'500, 180, 125, 180},
      {"a whole unit is the next one up", 0, 180'000, 180, 180, 360},
      {"under a second", 5000, 5400, 180, 0, 180},
      {"across the wrap of the tick", 0xFFFF'F000u, 0x0000'1000u, 60, 8, 60},
      {"unit 0 leaves it as it is", 0, 61'999, 0, 61, 61},
      {"unit 1 too", 0, 61'999, 1, 61, 61},
      {"49 days at most, capped", 1, 0, 180, MaxSeconds, MaxSeconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionStart start{c.start, kMorning, "isp", LineSource::networkManager};
    const SessionRecord r =
        finishedSession(LineKind::phone, start, c.end, c.unit, SessionEnd::normal);
    EXPECT_EQ(r.seconds, c.seconds);
    EXPECT_EQ(r.rounded, c.rounded);
    EXPECT_EQ(r.unit, c.unit);
    // The start is copied as given; finishedSession doesn't read a clock.
    EXPECT_EQ(r.startUtcMs, kMorning);
    // The end is the start plus the measured time, whatever the wall clock did meanwhile.
    EXPECT_EQ(r.endUtcMs, kMorning + elapsedMs(c.start, c.end));
    EXPECT_GE(r.endUtcMs, r.startUtcMs);
  }
}

TEST(FinishedSession, KeepsTheLineAndHowItEnded) {
  const SessionStart start{10, kMorning, "ppp0", LineSource::pppd};
  // 70,000 ms is 70 s, which starts a second unit of 60 and so rounds to 120.
  const SessionRecord r = finishedSession(LineKind::net, start, 70'010, 60, SessionEnd::signal);
  EXPECT_EQ(r, (SessionRecord{LineKind::net, kMorning, kMorning + 70'000, 70, 120, 60, "ppp0",
                              LineSource::pppd, SessionEnd::signal}));
}

TEST(UtcAtTick, CountsBackFromTheReading) {
  // The watcher stamped the change at one tick; the wall clock is read a little later.
  EXPECT_EQ(utcAtTick(1000, 1250, kMorning), kMorning - 250);
  // The stamp was taken before the tick wrapped and the reading after it: the difference is still
  // 0x200, or 512 ms.
  EXPECT_EQ(utcAtTick(0xFFFF'FF00u, 0x100u, kMorning), kMorning - 0x200);
  EXPECT_EQ(utcAtTick(1000, 1000, kMorning), kMorning);
  // A wall clock before 1970 gives no negative time.
  EXPECT_EQ(utcAtTick(0, 5000, 1000), 0);
}

TEST(Dates, ADayPastTheMonthIsTheFirstOfTheNext) {
  // Days past the end of a month roll over by the Gregorian leap rule: 2000 has a February 29 and
  // 2100 doesn't. Zero, which stands for no date, comes back as zero, and a key with month 13 is
  // left as it is.
  const std::pair<DateKey, DateKey> normalised[] = {
      {20270231, 20270301}, {20270229, 20270301}, {20280229, 20280229},
      {21000229, 21000301}, {20000229, 20000229}, {20271232, 20280101},
      {20270431, 20270501}, {20271130, 20271130}, {0, 0},
      {20271300, 20271300},
  };
  for (const auto& [in, out] : normalised) EXPECT_EQ(normalisedDate(in), out) << in;

  const std::pair<DateKey, DateKey> before[] = {
      {20270301, 20270228}, {20280301, 20280229}, {20270101, 20261231},
      {20271115, 20271114}, {20270501, 20270430}, {0, 0},
  };
  for (const auto& [in, out] : before) EXPECT_EQ(dayBefore(in), out) << in;
}

// The reset itself decides when a period ends; the record must give the same dates.
TEST(PeriodAtReset, DatesOfThePeriodThatTheResetEnded) {
  struct Case {
    const char* what;
    std::uint32_t resetDay;
    DateKey next;
    LocalDate today;
    DateKey start, end, nextStart;
  };
  // The period runs from one month before the scheduled reset to the day before it, and each date
  // is moved to a real day. With day 31, the key 20270231 means March 1, so the period ends on
  // 20270228 and began on 20270131. When the reset comes months late, the old period still ends on
  // 20261031 and the new one starts on 20270201, the latest reset day not after today.
  const Case cases[] = {
      {"on the day", 1, 20261201, {2026, 12, 1}, 20261101, 20261130, 20261201},
      {"a few days late", 15, 20261215, {2026, 12, 18}, 20261115, 20261214, 20261215},
      {"into the new year", 1, 20270101, {2027, 1, 1}, 20261201, 20261231, 20270101},
      {"months later: the gap is no period",
       1,
       20261101,
       {2027, 2, 10},
       20261001,
       20261031,
       20270201},
      {"day 31 in February resets on March 1",
       31,
       20270231,
       {2027, 3, 1},
       20270131,
       20270228,
       20270301},
      {"and the next one on March 31", 31, 20270331, {2027, 3, 31}, 20270301, 20270330, 20270331},
      {"day 30 in a leap February", 30, 20280230, {2028, 3, 1}, 20280130, 20280229, 20280301},
      {"day 31 after a 30-day month", 31, 20270431, {2027, 5, 1}, 20270331, 20270430, 20270501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsageMeter meter;
    meter.TotalTimeP = 5400;
    meter.TotalTimeI = 3000;
    meter.HangUpTime = 36000;
    meter.ObsTime = WatchTarget::net;
    // Taken before checkReset runs, because the close must carry the totals as they stood before
    // the reset.
    const UsageMeter before = meter;
    BillingPeriod period{c.resetDay, c.next};
    ASSERT_TRUE(period.checkReset(c.today, meter));
    // c.next is the date that was due; period.ResetDayNext now holds the one scheduled by
    // checkReset. The first gives the dates of the old period, the second the start of the new
    // one.
    const std::optional<PeriodClose> close = periodAtReset(c.next, period.ResetDayNext, before);
    ASSERT_TRUE(close);
    EXPECT_EQ(*close,
              (PeriodClose{c.start, c.end, 5400, 3000, 36000, WatchTarget::net, c.nextStart}));
    EXPECT_LE(close->nextStart, dateKey(c.today));
  }
}

TEST(PeriodAtReset, NoPeriodBeforeTheFirstStart) {
  UsageMeter meter;
  BillingPeriod period{1, 0};
  ASSERT_TRUE(period.checkReset({2026, 12, 18}, meter));
  // A scheduled date of 0 means that none was ever set. The reset is still reported as done, but
  // there is no period to store.
  EXPECT_EQ(periodAtReset(0, period.ResetDayNext, meter), std::nullopt);
}

TEST(RunningPeriodStart, FromTheScheduledResetOrToday) {
  const LocalDate today{2026, 12, 18};
  // One month before the next reset: 20270115 gives 20261215. In the line below, 20270331 gives
  // February 31, which becomes March 1.
  EXPECT_EQ(runningPeriodStart({15, 20270115}, today), 20261215u);
  EXPECT_EQ(runningPeriodStart({31, 20270331}, {2027, 3, 5}), 20270301u);
  EXPECT_EQ(runningPeriodStart({0, 20270115}, today), 20261218u);   // never resets
  EXPECT_EQ(runningPeriodStart({15, 0}, today), 20261218u);         // never scheduled
  // One month back would be 20291215, a start that lies after today, so today is used.
  EXPECT_EQ(runningPeriodStart({15, 20300115}, today), 20261218u);  // an edited far future
}

TEST(CorrectionsOf, OneEventForEachChangedTotal) {
  UsageMeter before;
  before.TotalTimeP = 600;
  before.TotalTimeI = 120;
  UsageMeter phone = before;
  phone.TotalTimeP = 0;
  UsageMeter both = phone;
  both.TotalTimeI = 3599;

  EXPECT_TRUE(correctionsOf(before, before, kMorning).empty());
  EXPECT_EQ(correctionsOf(before, phone, kMorning),
            (std::vector<Correction>{{LineKind::phone, kMorning, 600, 0}}));
  // The phone correction comes before the net one, and both carry the same time.
  EXPECT_EQ(correctionsOf(before, both, kMorning),
            (std::vector<Correction>{{LineKind::phone, kMorning, 600, 0},
                                     {LineKind::net, kMorning, 120, 3599}}));
}

TEST(CostYen, EachStartedUnitInFullWithoutOverflow) {
  struct Case {
    std::uint32_t rounded, unit, price;
    std::uint64_t yen;
  };
  // Started units are counted, then multiplied by the price: 181 s at 180 makes 2 units, so 20.
  // Unit 0 counts as one second, so 60 s at 2 costs 120. The largest price needs a 64-bit product,
  // 20,000 times 4,294,967,295. With the largest unit, rounding up by adding unit - 1 in 32 bits
  // would wrap, where the right answer is one unit.
  const Case cases[] = {
      {0, 180, 10, 0},
      {180, 180, 10, 10},
      {360, 180, 10, 20},
      {181, 180, 10, 20},
      {60, 0, 2, 120},
      {60, 1, 2, 120},
      {600, 180, 0, 0},
      {MaxSeconds, 180, 0xFFFF'FFFFu, 20000ull * 0xFFFF'FFFFull},
      {MaxSeconds, 0xFFFF'FFFFu, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(costYen(c.rounded, c.unit, c.price), c.yen)
        << c.rounded << " s at " << c.price << " per " << c.unit;
  }
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

constexpr std::int64_t kDec1Utc = 1'796'083'200'000;  // 2026-12-01T00:00:00Z
constexpr std::int64_t kHourMs = 3'600'000;
int tokyo(std::int64_t) {
  return 9 * 3600;
}

// The end is left equal to the start, since the cases below place a session by its start. Unit 1
// lets the rounded length equal the given seconds.
SessionRecord rounded(LineKind kind, std::int64_t startUtcMs, std::uint32_t seconds) {
  return {kind, startUtcMs, startUtcMs,       seconds,           seconds,
          1,    "isp",      LineSource::pppd, SessionEnd::normal};
}

TEST(UsageByDay, EachSessionOnItsLocalDayWithTheWatchedTotalToDate) {
  const std::vector<SessionRecord> sessions = {
      // 2026-12-01 08:00 in Tokyo is still November 30 in UTC.
      rounded(LineKind::phone, kDec1Utc - kHourMs, 180),
      rounded(LineKind::net, kDec1Utc - kHourMs, 60),
      // 23:50 on December 2 in Tokyo.
      rounded(LineKind::phone, kDec1Utc + 38 * kHourMs + 50 * 60'000, 360),
      // 00:10 on December 3.
      rounded(LineKind::phone, kDec1Utc + 39 * kHourMs + 10 * 60'000, 540),
      // Before the period (a call that began before the reset) and after its last day.
      rounded(LineKind::net, kDec1Utc - 48 * kHourMs, 120),
      rounded(LineKind::net, kDec1Utc + 30 * 24 * kHourMs, 600),
  };
  const std::vector<DayUsage> days =
      usageByDay(sessions, 20261201, 20261204, WatchTarget::phone, &tokyo);
  // The fields are the day, phone seconds, net seconds and the running total of the watched line.
  // The session from before the period is counted on the first day, making net 60 + 120 = 180, and
  // the one from after it on the last, so no usage drops out. The phone total grows 180, 540, 1080
  // and stays there on a day without calls.
  EXPECT_EQ(days, (std::vector<DayUsage>{{20261201, 180, 180, 180},
                                         {20261202, 360, 0, 540},
                                         {20261203, 540, 0, 1080},
                                         {20261204, 0, 600, 1080}}));
  const std::vector<DayUsage> net =
      usageByDay(sessions, 20261201, 20261204, WatchTarget::net, &tokyo);
  // Watching net adds up 60 + 120 + 600 = 780 instead; with no line watched the total stays 0.
  EXPECT_EQ(net.back().watchedToDate, 780u);
  EXPECT_EQ(
      usageByDay(sessions, 20261201, 20261204, WatchTarget::none, &tokyo).back().watchedToDate, 0u);
}

TEST(UsageByDay, EveryDayOfThePeriodAndNoMore) {
  const std::vector<DayUsage> february = usageByDay({}, 20280215, 20280302, 0, &tokyo);
  // Both end dates count: February 15 to 29 is 15 days in a leap year, and March adds two. Days
  // without sessions are listed too.
  ASSERT_EQ(february.size(), 17u);
  EXPECT_EQ(february[14].day, 20280229u);
  EXPECT_EQ(february[15].day, 20280301u);
  EXPECT_EQ(usageByDay({}, 20261231, 20270101, 0, &tokyo).size(), 2u);
  // An end before the start gives an empty list, not a wrapped count.
  EXPECT_TRUE(usageByDay({}, 20261205, 20261201, 0, &tokyo).empty());
  // An edited profile's odd dates give a bounded chart.
  EXPECT_EQ(usageByDay({}, 20260101, 20271231, 0, &tokyo).size(), MaxChartDays);
}

}  // namespace
}  // namespace varnel
