/*
 * Checks which connection a hang-up picks, when it counts as done, and how long the guard after it
 * lasts. LineControl works on a tick that the caller owns: a hang-up writes the clock's time
 * there, and hangUpGuardActive() measures from it. The tests therefore read that tick, along with
 * the requests the fake remote recorded, to see what happened.
 */
#include "watch/line_control.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "fakes.h"

namespace varnel {
namespace {

using test::FakeClock;
using test::FakeRemote;

// The two ticks lie far apart: at kNow + 1000 the guard is 98531 ms past kEarlier but 1000 ms past
// kNow, so it is active only if the hang-up wrote the tick.
constexpr Tick kEarlier = 1234;
constexpr Tick kNow = 98765;
constexpr ConnectionHandle kFirst = 9;

struct HangUpCase {
  const char* name;
  Enumeration found;
  ConnectionStatus firstStatus;
  bool hangsUp;
};

std::ostream& operator<<(std::ostream& os, const HangUpCase& c) {
  return os << c.name;
}

class HangUp : public testing::TestWithParam<HangUpCase> {};

TEST_P(HangUp, HangsUpTheFirstReadableConnectionAndStartsTheGuard) {
  const HangUpCase& c = GetParam();
  FakeRemote remote;
  remote.set(c.found);
  remote.setStatus(kFirst, c.firstStatus);
  // The next handle has a good status, so moving on to it after the first one's status fails would
  // show up as an unexpected hang-up.
  remote.setStatus(kFirst + 1, {0, true});
  FakeClock clock;
  clock.now = kNow;
  Tick last = kEarlier;
  LineControl line(remote, clock, last);

  line.hangUp();

  EXPECT_EQ(remote.hungUp,
            c.hangsUp ? std::vector<ConnectionHandle>{kFirst} : std::vector<ConnectionHandle>{});
  EXPECT_EQ(last, c.hangsUp ? kNow : kEarlier);
  EXPECT_EQ(line.hangUpGuardActive(kNow + 1000), c.hangsUp);
}

// A nonzero first value, in the enumeration or the status, stops the hang-up even when the rest is
// filled in. The connected flag does not matter: a link still dialling is hung up too.
INSTANTIATE_TEST_SUITE_P(
    Cases, HangUp,
    testing::Values(HangUpCase{"EnumerationError", {2, 2, kFirst}, {0, true}, false},
                    HangUpCase{"NoConnection", {0, 0, 0}, {0, true}, false},
                    HangUpCase{"StatusError", {0, 2, kFirst}, {4, true}, false},
                    HangUpCase{"StillDialling", {0, 2, kFirst}, {0, false}, true},
                    HangUpCase{"Connected", {0, 2, kFirst}, {0, true}, true}),
    testing::PrintToStringParamName());

// A hang-up that does not take must not shield the other links: the limit goes on to the next.
TEST(LineControl, PassesOverLinksWhoseHangUpDidNotTake) {
  struct Case {
    Enumeration found;
    std::vector<ConnectionHandle> untaken;
    ConnectionHandle hungUp;
  };
  // Three links: 9 is the first, and the 2 says how many handles are listed after it.
  const Enumeration three{0, 3, 9, 2, {10, 11}};
  const Enumeration firstOnly{0, 3, 9};  // a backend that lists no more than its first
  // The order of the untaken handles has no effect: {10, 9} leaves 11. With {10} the first link is
  // still untried, so 9 is chosen. The last case counts three links but lists none beyond 9, so 9
  // is asked again.
  for (const Case& c : std::vector<Case>{{three, {}, 9},
                                         {three, {9}, 10},
                                         {three, {10, 9}, 11},
                                         {three, {10}, 9},
                                         {three, {9, 10, 11}, 9},  // none left: the first again
                                         {firstOnly, {9}, 9}}) {
    FakeRemote remote;
    remote.set(c.found);
    for (ConnectionHandle h : {9u, 10u, 11u}) remote.setStatus(h, {0, true});
    FakeClock clock;
    clock.now = kNow;
    Tick last = kEarlier;
    LineControl line(remote, clock, last);
    EXPECT_EQ(line.hangUp(c.untaken), c.hungUp);
    EXPECT_EQ(remote.hungUp, std::vector<ConnectionHandle>{c.hungUp});
    EXPECT_EQ(last, kNow);
  }
}

// Connecting leaves the hang-up tick alone, so it neither starts nor prolongs the guard.
TEST(LineControl, ConnectOnlyAsksForTheConnection) {
  FakeRemote remote;
  FakeClock clock;
  Tick last = kEarlier;
  LineControl line(remote, clock, last);
  line.connect();
  EXPECT_EQ(remote.connectRequests, 1);
  EXPECT_EQ(remote.enumerations, 0);
  EXPECT_EQ(last, kEarlier);
}

struct GuardCase {
  const char* name;
  Tick last;
  Tick now;
  bool active;
};

std::ostream& operator<<(std::ostream& os, const GuardCase& c) {
  return os << c.name;
}

class Guard : public testing::TestWithParam<GuardCase> {};

TEST_P(Guard, HoldsForLessThan4000msAfterTheLastHangUp) {
  const GuardCase& c = GetParam();
  FakeRemote remote;
  FakeClock clock;
  Tick last = c.last;
  EXPECT_EQ(LineControl(remote, clock, last).hangUpGuardActive(c.now), c.active);
}

// The elapsed time is an unsigned 32-bit difference. 0xFFFFFC18 is 1000 ticks before the wrap, so
// now = 2999 gives 3999 and now = 3000 gives 4000. A clock one tick behind gives 4294967295, which
// ends the guard. A last tick of 0 is treated like any other, so the guard also holds for the
// first 4000 ms of the tick count.
INSTANTIATE_TEST_SUITE_P(Cases, Guard,
                         testing::Values(GuardCase{"SameTick", 50000, 50000, true},
                                         GuardCase{"Just3999msLater", 50000, 53999, true},
                                         GuardCase{"Exactly4000msLater", 50000, 54000, false},
                                         GuardCase{"NoHangUpYetEarlyAfterBoot", 0, 3999, true},
                                         GuardCase{"NoHangUpYetLaterOn", 0, 4000, false},
                                         GuardCase{"AcrossTheWrap3999ms", 0xFFFFFC18u, 2999, true},
                                         GuardCase{"AcrossTheWrap4000ms", 0xFFFFFC18u, 3000, false},
                                         GuardCase{"ClockBehindTheHangUp", 50000, 49999, false}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace varnel
