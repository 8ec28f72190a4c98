/*
 * Checks how call time is added up per kind of line and when the usage limit counts as reached. A
 * session is opened and closed with tick values in milliseconds; closing rounds its whole seconds
 * up to the billing unit and adds them to the total, while a live total adds the running seconds
 * unrounded. Asking for the limit or the live total also takes flags for the line's present state,
 * which can differ from the sessions the meter has open.
 */
#include "accounting/usage_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace varnel {
namespace {

constexpr Tick kStart = 5000;

struct RoundingCase {
  std::uint32_t unit;
  std::uint32_t sessionMs;
  std::uint32_t added;
};

std::ostream& operator<<(std::ostream& os, const RoundingCase& c) {
  return os << "unit " << c.unit << ", " << c.sessionMs << " ms";
}

class SessionRounding : public testing::TestWithParam<RoundingCase> {};

// Milliseconds are cut to whole seconds before rounding. With a unit of 60 or 180, a session that
// exactly fills its units still pays for one more: 180000 ms at unit 180 adds 360, but 179900 ms,
// cut to 179 s, adds 180. Units 0 and 1 add the plain seconds.
TEST_P(SessionRounding, ClosedSessionAddsWholeStartedUnits) {
  const auto& c = GetParam();
  for (LineKind kind : {LineKind::phone, LineKind::net}) {
    UsageMeter m;
    (kind == LineKind::phone ? m.AdvTimeP : m.AdvTimeI) = c.unit;
    m.total(kind) = 1000;
    m.openSession(kind, kStart);
    EXPECT_EQ(m.closeSession(kind, kStart + c.sessionMs), 1000 + c.added);
    EXPECT_EQ(m.total(kind), 1000 + c.added);
    EXPECT_FALSE(m.sessionOpen(kind));
    // Closing leaves the start tick in place, so only the open flag tells whether a session runs.
    EXPECT_EQ(m.startTick(kind), kStart);
  }
}

INSTANTIATE_TEST_SUITE_P(Units, SessionRounding,
                         testing::Values(RoundingCase{180, 400, 180},
                                         RoundingCase{180, 179900, 180},
                                         RoundingCase{180, 180000, 360},
                                         RoundingCase{180, 181500, 360},
                                         RoundingCase{60, 61000, 120}, RoundingCase{1, 61000, 61},
                                         RoundingCase{0, 61000, 61}, RoundingCase{0, 999, 0},
                                         RoundingCase{60, 999, 60}));

// The start is 1000 ms before the wrap and the end 1000 ms after it, so unsigned subtraction gives
// 2000 ms. Unit 0 keeps rounding from hiding a wrong difference.
TEST(UsageMeter, SessionAcrossTickWrapIsMeasuredModulo32Bits) {
  UsageMeter m;
  m.AdvTimeP = 0;
  m.openSession(LineKind::phone, 0xFFFFFFFFu - 999);  // 1000 ms before the wrap
  EXPECT_EQ(m.closeSession(LineKind::phone, 1000), 2u);
}

TEST(UsageMeter, ClosedTotalIsCappedAtMaxSeconds) {
  UsageMeter m;
  m.TotalTimeP = MaxSeconds - 99;
  m.openSession(LineKind::phone, kStart);
  EXPECT_EQ(m.closeSession(LineKind::phone, kStart + 150000), MaxSeconds);
}

TEST(UsageMeter, SumsBeyond32BitsFromAnEditedProfileSaturate) {
  UsageMeter m;
  m.AdvTimeP = 0xFFFFFFF0u;  // rounding alone would pass 2^32
  m.openSession(LineKind::phone, kStart);
  EXPECT_EQ(m.closeSession(LineKind::phone, kStart + 100000), MaxSeconds);

  // Adding 50 s to this total in 32 bits would give 49, far below the limit, and the call would
  // run on.
  m.TotalTimeI = 0xFFFFFFFFu;
  m.HangUpTime = 0xFFFFFFFFu;
  m.ObsTime = WatchTarget::net;
  m.openSession(LineKind::net, kStart);
  EXPECT_EQ(m.liveTotal(LineKind::net, kStart + 50000, true), MaxSeconds);
  EXPECT_TRUE(m.limitReached(kStart + 50000, true, true));  // no wrap to a small value
  EXPECT_EQ(roundUpToUnit(0xFFFFFFFEu, 7), 0xFFFFFFFFu);
}

// Running seconds count only when the session is open and the flag is up. Either one alone gives
// the bare total, so a stale start tick or a late notification adds nothing.
TEST(UsageMeter, LiveTotalCountsOnlyARunningKind) {
  UsageMeter m;
  m.TotalTimeP = 100;
  m.phoneStartTick = 1000;  // a stale start from an earlier session
  // Flag raised, up notification still queued: the total alone.
  EXPECT_EQ(m.liveTotal(LineKind::phone, 90000, true), 100u);
  m.openSession(LineKind::phone, 10000);
  EXPECT_EQ(m.liveTotal(LineKind::phone, 52500, true), 142u);  // unrounded whole seconds
  // Flag lowered, down notification still queued: the total alone.
  EXPECT_EQ(m.liveTotal(LineKind::phone, 52500, false), 100u);

  m.TotalTimeP = MaxSeconds;
  EXPECT_EQ(m.liveTotal(LineKind::phone, 52500, true), MaxSeconds);
}

struct LimitCase {
  const char* name;
  std::uint32_t obsTime;
  std::uint32_t hangUpTime;
  std::uint32_t totalP, totalI;
  bool phoneOpen, netOpen;
  bool lineUp, netUp;
  // The test adds 999 ms to this, to show that a started second does not count: 500 s plus 99.999
  // s stays below a limit of 600.
  std::uint32_t runningSeconds;  // of every open session at the moment asked
  bool expected;
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) {
  return os << c.name;
}

class LimitDecision : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitDecision, Answers) {
  const auto& c = GetParam();
  UsageMeter m;
  m.ObsTime = c.obsTime;
  m.HangUpTime = c.hangUpTime;
  m.TotalTimeP = c.totalP;
  m.TotalTimeI = c.totalI;
  if (c.phoneOpen) m.openSession(LineKind::phone, kStart);
  if (c.netOpen) m.openSession(LineKind::net, kStart);
  EXPECT_EQ(m.limitReached(kStart + c.runningSeconds * 1000 + 999, c.lineUp, c.netUp), c.expected)
      << c.name;
}

// One raised flag is enough to ask the question, even if the other kind is watched: a net total of
// 600 against a limit of 600 already cuts the call while dialling. Reaching the limit counts, not
// just passing it, so a limit of 0 is reached at once. With both flags down the answer is no,
// whatever the totals.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitDecision,
    testing::Values(
        LimitCase{"no watched kind", 0, 0, 9999, 9999, true, true, true, true, 0, false},
        LimitCase{"both flags down", 1, 10, 9999, 9999, false, false, false, false, 0, false},
        LimitCase{"net watched, dialling", 2, 600, 0, 600, true, false, true, false, 0, true},
        LimitCase{"one below", 1, 600, 599, 0, false, false, true, false, 0, false},
        LimitCase{"equal", 1, 600, 600, 0, false, false, true, false, 0, true},
        LimitCase{"running reaches it", 1, 600, 500, 0, true, false, true, false, 100, true},
        LimitCase{"running one short", 1, 600, 500, 0, true, false, true, false, 99, false},
        LimitCase{"queued up not counted", 1, 600, 500, 0, false, false, true, false, 200, false},
        LimitCase{"zero limit", 1, 0, 0, 0, false, false, true, false, 0, true},
        LimitCase{"net running", 2, 60, 0, 30, true, true, true, true, 30, true},
        LimitCase{"unknown target", 5, 0, 9999, 9999, true, true, true, true, 0, false}));

TEST(UsageMeter, OverTheLimitEveryLaterCallIsCaught) {
  UsageMeter m;
  m.ObsTime = WatchTarget::phone;
  m.HangUpTime = 600;
  m.TotalTimeP = 500;
  m.openSession(LineKind::phone, kStart);
  EXPECT_FALSE(m.limitReached(kStart + 99999, true, false));
  EXPECT_TRUE(m.limitReached(kStart + 100000, true, false));
  // The 101 s are billed as 180 s, so the total of 680 s stays over the limit of 600 s and the
  // next call needs no running time to be caught.
  EXPECT_EQ(m.closeSession(LineKind::phone, kStart + 101000), 680u);
  // The next call, before its up notification is handled.
  EXPECT_TRUE(m.limitReached(kStart + 200000, true, false));
}

}  // namespace
}  // namespace varnel
