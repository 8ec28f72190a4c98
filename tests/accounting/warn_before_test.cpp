/*
 * Checks the notices given as the time left before the usage limit shrinks past set thresholds. A
 * text setting is parsed into a list of seconds, which a LimitWarnings object then holds for the
 * whole test. Each tick hands it the meter, and it answers with the seconds left when a threshold
 * is newly passed, or with nothing. It remembers what it has told between ticks, so the steps must
 * run in time order on one object. The last tests cover what makes it forget and tell again.
 */
#include "accounting/warn_before.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace varnel {
namespace {

using Thresholds = std::vector<std::uint32_t>;

struct ParseCase {
  std::string text;
  Thresholds thresholds;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  return os << '"' << c.text << '"';
}

class WarnBeforeText : public testing::TestWithParam<ParseCase> {};

TEST_P(WarnBeforeText, GivesTheThresholdsLargestFirst) {
  EXPECT_EQ(parseWarnBefore(GetParam().text), GetParam().thresholds);
}

const Thresholds kDefault{600, 60};

// Spaces and tabs around a number are allowed, zeros are dropped and the rest is sorted downwards.
// One bad entry discards the whole list in favour of the default, so "600,,60" is not read as two
// good numbers. 4294967296 is one more than 32 bits hold and counts as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Texts, WarnBeforeText,
    testing::Values(ParseCase{"600,60", kDefault}, ParseCase{"60,600", kDefault},
                    ParseCase{" 120 ,\t30 ", {120, 30}}, ParseCase{"30,0,30", {30}},
                    ParseCase{"4294967295", {4294967295u}},
                    // Off.
                    ParseCase{"0", {}}, ParseCase{"", {}}, ParseCase{"  ", {}},
                    // Cannot be read: the default.
                    ParseCase{"abc", kDefault}, ParseCase{"600,,60", kDefault},
                    ParseCase{"600,", kDefault}, ParseCase{"-5", kDefault},
                    ParseCase{"+5", kDefault}, ParseCase{"600;60", kDefault},
                    ParseCase{"1e3", kDefault}, ParseCase{"4294967296", kDefault},
                    ParseCase{"10 20", kDefault}));

// The session opens just before the tick counter wraps, so every span below crosses it.
constexpr Tick kOpen = 0xFFFFF000u;

// The extra 500 ms puts each tick in the middle of a second, away from the edge where the count
// changes. The counter wraps 4096 ms after kOpen, so at(3) is still before the wrap and at(4) is
// tick 404.
Tick at(std::uint32_t seconds) {
  return kOpen + seconds * 1000 + 500;
}

// One tick: seconds since the session opened, and what it should tell (the seconds left).
struct Step {
  std::uint32_t second;
  std::optional<std::uint32_t> told;
};

struct RuleCase {
  const char* name;
  std::string warnBefore;
  std::uint32_t ObsTime;
  std::uint32_t HangUpTime;
  std::uint32_t total;  // of the kind that runs
  LineKind running;     // the kind whose session is open and flag raised
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& os, const RuleCase& c) {
  return os << c.name;
}

class WarningRule : public testing::TestWithParam<RuleCase> {};

TEST_P(WarningRule, TellsEachThresholdOnceAsItIsPassed) {
  const RuleCase& c = GetParam();
  UsageMeter m;
  m.ObsTime = c.ObsTime;
  m.HangUpTime = c.HangUpTime;
  m.total(c.running) = c.total;
  m.openSession(LineKind::phone, kOpen);
  // The phone session is opened in each case, since the net runs over the phone line; the net
  // session comes on top of it.
  if (c.running == LineKind::net) m.openSession(LineKind::net, kOpen);
  const bool netUp = c.running == LineKind::net;

  LimitWarnings warnings(parseWarnBefore(c.warnBefore));
  for (const Step& s : c.steps) {
    EXPECT_EQ(warnings.check(m, at(s.second), true, netUp), s.told) << "at " << s.second << " s";
  }
}

constexpr auto none = std::nullopt;

// The number told is the time left, not the threshold: with 700 s used of 1000, the first tick
// tells 300 and uses up the 600 s threshold, and the 60 s one follows at second 240. At or past
// the limit nothing is told, and time on a kind that isn't watched doesn't count.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarningRule,
    testing::Values(
        RuleCase{"CrossingEachThreshold",
                 "600,60",
                 WatchTarget::phone,
                 1000,
                 0,
                 LineKind::phone,
                 {{0, none},
                  {399, none},
                  {400, 600},
                  {401, none},
                  {939, none},
                  {940, 60},
                  {999, none},
                  {1000, none},
                  {1200, none}}},
        RuleCase{"NetWatched",
                 "600,60",
                 WatchTarget::net,
                 1000,
                 300,
                 LineKind::net,
                 {{99, none}, {100, 600}, {640, 60}}},
        RuleCase{"StartedPastOne",
                 "600,60",
                 WatchTarget::phone,
                 1000,
                 700,
                 LineKind::phone,
                 {{0, 300}, {1, none}, {239, none}, {240, 60}}},
        // Both passed at once: one notice, with the time that is really left.
        RuleCase{"StartedPastBoth",
                 "600,60",
                 WatchTarget::phone,
                 1000,
                 950,
                 LineKind::phone,
                 {{0, 50}, {10, none}, {49, none}}},
        RuleCase{"StartedPastTheLimit",
                 "600,60",
                 WatchTarget::phone,
                 1000,
                 1000,
                 LineKind::phone,
                 {{0, none}, {5, none}}},
        RuleCase{"OtherKindRuns",
                 "600,60",
                 WatchTarget::net,
                 1000,
                 0,
                 LineKind::phone,
                 {{400, none}, {940, none}, {999, none}}},
        RuleCase{"LimitZero",
                 "600,60",
                 WatchTarget::phone,
                 0,
                 0,
                 LineKind::phone,
                 {{0, none}, {1, none}}},
        RuleCase{"WatchedKindOff",
                 "600,60",
                 WatchTarget::none,
                 1000,
                 0,
                 LineKind::phone,
                 {{400, none}, {999, none}}},
        RuleCase{"WatchedKindUnknown",
                 "600,60",
                 5,
                 1000,
                 0,
                 LineKind::phone,
                 {{400, none}, {999, none}}},
        RuleCase{
            "Off", "0", WatchTarget::phone, 1000, 0, LineKind::phone, {{400, none}, {999, none}}},
        RuleCase{"UnreadableIsTheDefault",
                 "ten",
                 WatchTarget::phone,
                 1000,
                 0,
                 LineKind::phone,
                 {{400, 600}, {940, 60}}},
        RuleCase{"ShortLimit",
                 "2",
                 WatchTarget::net,
                 3,
                 0,
                 LineKind::net,
                 {{0, none}, {1, 2}, {2, none}, {3, none}}}),
    [](const testing::TestParamInfo<RuleCase>& c) { return std::string(c.param.name); });

// Both sessions run from the same tick, so a test can switch the watched kind without opening
// anything. The default LimitWarnings warns at 600 s and 60 s.
class WarningArming : public testing::Test {
 protected:
  void SetUp() override {
    m.ObsTime = WatchTarget::phone;
    m.HangUpTime = 1000;
    m.openSession(LineKind::phone, kOpen);
    m.openSession(LineKind::net, kOpen);
  }
  std::optional<std::uint32_t> tick(std::uint32_t second) {
    return warnings.check(m, at(second), true, true);
  }

  UsageMeter m;
  LimitWarnings warnings;
};

TEST_F(WarningArming, ANewPeriodTellsEveryThresholdAgain) {
  ASSERT_EQ(tick(940), 60u);
  EXPECT_EQ(tick(941), none);
  m.TotalTimeP = 0;  // what the reset does to the totals
  // The stored total was 0 before the reset as well, so check cannot notice the new period by
  // itself. Without this call the 60 s threshold would stay used up and the next tick would tell
  // nothing.
  warnings.rearm();
  EXPECT_EQ(tick(941), 59u);  // the session runs on, counted from 0 in the new period
}

TEST_F(WarningArming, AChangedLimitArmsAgain) {
  ASSERT_EQ(tick(940), 60u);
  m.HangUpTime = 1100;
  // With 1100 s allowed, 159 s are left at second 941. That is already inside the 600 s threshold,
  // which is told again at once, while the 60 s one waits for second 1040.
  EXPECT_EQ(tick(941), 159u);
  EXPECT_EQ(tick(1040), 60u);
  EXPECT_EQ(tick(1041), none);
  // The same limit confirmed again is no change.
  m.HangUpTime = 1100;
  EXPECT_EQ(tick(1042), none);
}

TEST_F(WarningArming, ALoweredTotalArmsAgainARaisedOneDoesNot) {
  m.TotalTimeP = 500;
  ASSERT_EQ(tick(440), 60u);
  m.TotalTimeP = 100;  // corrected by hand
  // Now 100 s plus 441 s are used, so 459 s are left and the 600 s threshold is told anew.
  EXPECT_EQ(tick(441), 459u);
  EXPECT_EQ(tick(442), none);
  m.TotalTimeP = 430;  // a session closed: the total grows
  // 430 s plus 443 s leave 127 s. The 600 s threshold stays used up because a total that grows is
  // ordinary use; the 60 s one is still to come, at 430 s plus 510 s.
  EXPECT_EQ(tick(443), none);
  EXPECT_EQ(tick(510), 60u);
}

// No rearm is called here: check itself notices that the watched kind differs from the one at the
// tick before. Each switch therefore has its own tick, the one to none included, and each return
// to the phone tells the time left again.
TEST_F(WarningArming, AChangedWatchedKindArmsAgain) {
  m.TotalTimeI = 500;
  ASSERT_EQ(tick(940), 60u);
  m.ObsTime = WatchTarget::net;
  EXPECT_EQ(tick(941), none);  // net: 1441 s used, past the limit
  m.ObsTime = WatchTarget::phone;
  EXPECT_EQ(tick(942), 58u);
  // Off and back is a change too.
  m.ObsTime = WatchTarget::none;
  EXPECT_EQ(tick(943), none);
  m.ObsTime = WatchTarget::phone;
  EXPECT_EQ(tick(944), 56u);
}

}  // namespace
}  // namespace varnel
