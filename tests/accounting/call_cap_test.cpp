#include "accounting/call_cap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace varnel {
namespace {

// The call opens just before the tick counter wraps, so every span below crosses it.
constexpr Tick kOpen = 0xFFFFF000u;

Tick at(std::uint32_t seconds) {
  return kOpen + seconds * 1000 + 500;
}

constexpr auto none = std::nullopt;

// The reason told at each second of a call, with the cap and the period's limit as given.
struct ReasonCase {
  const char* name;
  std::uint32_t maxCallTime;
  std::uint32_t ObsTime;
  std::uint32_t HangUpTime;
  std::uint32_t TotalTimeP;
  std::vector<std::pair<std::uint32_t, CutReason>> steps;
};

std::ostream& operator<<(std::ostream& os, const ReasonCase& c) {
  return os << c.name;
}

class CapAndLimit : public testing::TestWithParam<ReasonCase> {};

TEST_P(CapAndLimit, HangUpForTheCapOrTheLimitWhicheverComesFirst) {
  const ReasonCase& c = GetParam();
  UsageMeter m;
  m.ObsTime = c.ObsTime;
  m.HangUpTime = c.HangUpTime;
  m.TotalTimeP = c.TotalTimeP;
  m.openSession(LineKind::phone, kOpen);
  for (const auto& [second, reason] : c.steps) {
    const Tick now = at(second);
    EXPECT_EQ(cutReason(m.limitReached(now, true, false),
                        callCapReached(m, c.maxCallTime, now, true), false),
              reason)
        << "at " << second << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapAndLimit,
    testing::Values(ReasonCase{"CapWithoutALimit",
                               300,
                               WatchTarget::none,
                               MaxSeconds,
                               0,
                               {{0, CutReason::none},
                                {299, CutReason::none},
                                {300, CutReason::callCap},
                                {400, CutReason::callCap}}},
                    ReasonCase{"CapBeforeTheLimit",
                               300,
                               WatchTarget::phone,
                               1000,
                               100,
                               {{299, CutReason::none}, {300, CutReason::callCap}}},
                    // The month runs out first: the limit's hang-up, told as such.
                    ReasonCase{"LimitBeforeTheCap",
                               300,
                               WatchTarget::phone,
                               1000,
                               800,
                               {{199, CutReason::none},
                                {200, CutReason::limit},
                                {299, CutReason::limit},
                                {300, CutReason::callCap}}},
                    ReasonCase{"BothAtOnce",
                               300,
                               WatchTarget::phone,
                               1000,
                               700,
                               {{299, CutReason::none}, {300, CutReason::callCap}}},
                    // The cap counts this call's phone time, not the net kind watched by the limit.
                    ReasonCase{"CapWhileTheNetIsWatched",
                               300,
                               WatchTarget::net,
                               10,
                               0,
                               {{299, CutReason::none}, {300, CutReason::callCap}}},
                    ReasonCase{"NoCap",
                               0,
                               WatchTarget::none,
                               MaxSeconds,
                               0,
                               {{0, CutReason::none}, {3599999, CutReason::none}}}),
    [](const testing::TestParamInfo<ReasonCase>& c) { return std::string(c.param.name); });

TEST(CallCap, OnlyARunningCallIsCapped) {
  UsageMeter m;
  EXPECT_FALSE(callCapReached(m, 300, at(400), true));  // no session open
  m.openSession(LineKind::phone, kOpen);
  EXPECT_FALSE(callCapReached(m, 300, at(400), false));  // the line is down
  EXPECT_TRUE(callCapReached(m, 300, at(400), true));
  m.closeSession(LineKind::phone, at(400));
  EXPECT_FALSE(callCapReached(m, 300, at(400), true));
}

TEST(CutReason, TheMostSpecificOfSeveralAtOnceIsTold) {
  const struct {
    bool limit, cap, idle;
    CutReason told;
  } cases[] = {
      {false, false, false, CutReason::none},   {true, false, false, CutReason::limit},
      {false, true, false, CutReason::callCap}, {false, false, true, CutReason::idle},
      {true, true, false, CutReason::callCap},  {true, false, true, CutReason::idle},
      {false, true, true, CutReason::idle},     {true, true, true, CutReason::idle},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cutReason(c.limit, c.cap, c.idle), c.told)
        << "limit " << c.limit << " cap " << c.cap << " idle " << c.idle;
  }
}

// One tick: seconds since the call began, and what it should tell (the seconds left).
struct Step {
  std::uint32_t second;
  std::optional<std::uint32_t> told;
};

struct WarningCase {
  const char* name;
  std::string warnBefore;
  std::uint32_t maxCallTime;
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& os, const WarningCase& c) {
  return os << c.name;
}

class CapWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(CapWarnings, TellEachThresholdShorterThanTheCapOncePerCall) {
  const WarningCase& c = GetParam();
  UsageMeter m;
  m.openSession(LineKind::phone, kOpen);
  CallCapWarnings warnings(parseWarnBefore(c.warnBefore));
  for (const Step& s : c.steps) {
    EXPECT_EQ(warnings.check(m, c.maxCallTime, at(s.second), true), s.told)
        << "at " << s.second << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapWarnings,
    testing::Values(
        WarningCase{
            "BothThresholds",
            "600,60",
            900,
            {{0, none}, {299, none}, {300, 600}, {301, none}, {840, 60}, {899, none}, {900, none}}},
        // 600 s is not shorter than a cap of 5 minutes: it would warn as the call begins.
        WarningCase{"OnlyTheShorterOne", "600,60", 300, {{0, none}, {239, none}, {240, 60}}},
        WarningCase{"NoneShorter", "600,60", 60, {{0, none}, {30, none}, {59, none}}},
        // A late tick past both: one warning, with the time really left.
        WarningCase{"LateTick", "600,60", 900, {{850, 50}, {851, none}}},
        WarningCase{"Off", "0", 900, {{300, none}, {840, none}}},
        WarningCase{"NoCap", "600,60", 0, {{0, none}, {3599999, none}}}),
    [](const testing::TestParamInfo<WarningCase>& c) { return std::string(c.param.name); });

TEST(CapWarnings, ANewCallOrAnotherCapArmsThemAgain) {
  UsageMeter m;
  CallCapWarnings warnings(parseWarnBefore("600,60"));
  m.openSession(LineKind::phone, kOpen);
  ASSERT_EQ(warnings.check(m, 900, at(300), true), 600u);
  EXPECT_EQ(warnings.check(m, 900, at(301), true), none);
  // The cap raised during the call: 600 s before the new one is told again.
  EXPECT_EQ(warnings.check(m, 1500, at(899), true), none);
  EXPECT_EQ(warnings.check(m, 1500, at(900), true), 600u);
  // The next call, even one that opens before a tick saw the first close.
  m.closeSession(LineKind::phone, at(1000));
  m.openSession(LineKind::phone, at(1000));
  EXPECT_EQ(warnings.check(m, 900, at(1300), true), 600u);
  EXPECT_EQ(warnings.check(m, 900, at(1301), true), none);
}

}  // namespace
}  // namespace varnel
