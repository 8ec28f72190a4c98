/*
 * Checks how a billing period works out its next reset date and when it clears the usage totals.
 * The parametrised cases give computeNextReset a reset day and a date and compare the stored key.
 * The Reset tests drive checkReset against a meter that starts with 700 s and 300 s on its totals.
 * A due check zeroes the totals and moves ResetDayNext on, so the order of checks within a test
 * matters: each starts from the due date the one before left.
 */
#include "accounting/billing_period.h"

#include <gtest/gtest.h>

#include <ostream>

namespace varnel {
namespace {

constexpr DateKey key(std::uint32_t y, std::uint32_t m, std::uint32_t d) {
  return dateKey({y, m, d});
}

struct NextResetCase {
  std::uint32_t resetDay;
  LocalDate today;
  DateKey expected;
};

// googletest prints a failing parameter through this operator; without it the case would show as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const NextResetCase& c) {
  return os << "day " << c.resetDay << " on " << dateKey(c.today);
}

class NextReset : public testing::TestWithParam<NextResetCase> {};

TEST_P(NextReset, IsThisMonthsDayBeforeItAndNextMonthsFromIt) {
  BillingPeriod p;
  p.ResetDay = GetParam().resetDay;
  p.computeNextReset(GetParam().today);
  EXPECT_EQ(p.ResetDayNext, GetParam().expected);
}

// On the reset day itself the next date is already a month away: day 15 on March 15 gives April
// 15. December rolls into January of the next year.
INSTANTIATE_TEST_SUITE_P(
    Dates, NextReset,
    testing::Values(NextResetCase{15, {2001, 3, 10}, key(2001, 3, 15)},
                    NextResetCase{15, {2001, 3, 15}, key(2001, 4, 15)},
                    NextResetCase{15, {2001, 3, 20}, key(2001, 4, 15)},
                    NextResetCase{1, {2001, 12, 1}, key(2002, 1, 1)},
                    NextResetCase{20, {2001, 12, 25}, key(2002, 1, 20)},
                    NextResetCase{28, {2001, 2, 28}, key(2001, 3, 28)},
                    NextResetCase{0, {2001, 4, 10}, key(2001, 5, 0)},      // never: still computed
                    NextResetCase{31, {2001, 3, 31}, key(2001, 4, 31)},    // a day no April has
                    NextResetCase{10, {2001, 6, 20}, key(2001, 7, 10)},    // moved back from 25
                    NextResetCase{20, {2001, 6, 15}, key(2001, 6, 20)}));  // moved on from 10

class Reset : public testing::Test {
 protected:
  void SetUp() override {
    meter.TotalTimeP = 700;
    meter.TotalTimeI = 300;
  }
  UsageMeter meter;
  BillingPeriod period;
};

TEST_F(Reset, HappensOnTheDueDateAndNotBefore) {
  period.ResetDay = 15;
  period.ResetDayNext = key(2001, 4, 15);
  EXPECT_FALSE(period.checkReset({2001, 4, 14}, meter));
  EXPECT_EQ(meter.TotalTimeP, 700u);
  EXPECT_EQ(period.ResetDayNext, key(2001, 4, 15));

  EXPECT_TRUE(period.checkReset({2001, 4, 15}, meter));
  EXPECT_EQ(meter.TotalTimeP, 0u);
  EXPECT_EQ(meter.TotalTimeI, 0u);
  EXPECT_EQ(period.ResetDayNext, key(2001, 5, 15));
  // The same day asked again finds May 15 as the due date, so a day resets at most once.
  EXPECT_FALSE(period.checkReset({2001, 4, 15}, meter));
}

// A fresh period has reset day 1 and a due date that April 10 has already passed, so the first
// check resets and sets May 1.
TEST_F(Reset, FirstRunResetsAtOnce) {
  EXPECT_TRUE(period.checkReset({2001, 4, 10}, meter));
  EXPECT_EQ(period.ResetDayNext, key(2001, 5, 1));
}

TEST_F(Reset, OneResetMakesUpForMissedPeriods) {
  period.ResetDay = 15;
  period.ResetDayNext = key(2001, 4, 15);
  EXPECT_TRUE(period.checkReset({2001, 6, 20}, meter));
  EXPECT_EQ(period.ResetDayNext, key(2001, 7, 15));
  EXPECT_FALSE(period.checkReset({2001, 6, 21}, meter));
}

TEST_F(Reset, DayZeroNeverResets) {
  period.ResetDay = 0;
  period.ResetDayNext = 0;
  EXPECT_FALSE(period.checkReset({2001, 4, 10}, meter));
  EXPECT_EQ(period.ResetDayNext, 0u);
  EXPECT_EQ(meter.TotalTimeP, 700u);
}

// Keys compare in date order even for a day the month lacks: April 31 lies after April 30 and
// before May 1, so the reset falls on May 1.
TEST_F(Reset, DayBeyondTheMonthComesOnTheFirstOfTheNext) {
  period.ResetDay = 31;
  period.ResetDayNext = key(2001, 4, 31);
  EXPECT_FALSE(period.checkReset({2001, 4, 30}, meter));
  EXPECT_TRUE(period.checkReset({2001, 5, 1}, meter));
  EXPECT_EQ(period.ResetDayNext, key(2001, 5, 31));
}

// The reset clears the totals but not the start tick. On closing, 400 s fill two units of 180 s
// and start a third, which gives 540 s.
TEST_F(Reset, OpenSessionsRunOnIntoTheNewPeriod) {
  meter.AdvTimeP = 180;
  meter.openSession(LineKind::phone, 1000);
  ASSERT_TRUE(period.checkReset({2001, 4, 10}, meter));
  EXPECT_TRUE(meter.phoneSessionOpen);
  EXPECT_EQ(meter.liveTotal(LineKind::phone, 31000, true), 30u);  // counts from 0
  EXPECT_EQ(meter.closeSession(LineKind::phone, 401000), 540u);   // the whole 400 s, rounded
}

TEST_F(Reset, ClockSetBackOnlyDelays) {
  period.ResetDay = 15;
  period.ResetDayNext = key(2001, 5, 15);
  EXPECT_FALSE(period.checkReset({1999, 1, 1}, meter));
  EXPECT_EQ(period.ResetDayNext, key(2001, 5, 15));
}

}  // namespace
}  // namespace varnel
