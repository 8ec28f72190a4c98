/*
 * Checks how ConnectionWatcher turns what a poll finds into flag changes and posted events. One
 * table runs a single poll from each of three starting states against each of five findings, and a
 * second runs two polls in a row to see when a changed first link counts as a new call. A last
 * test covers a thread that cannot be started. The watcher works on fakes throughout, and the
 * table tests call pollOnce() directly, so no watcher thread runs.
 */
#include "watch/connection_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "resources/strings.h"

namespace varnel {

namespace {

using test::FakeClock;
using test::FakeRemote;
using test::RecordingPoster;
using test::WatcherRig;

enum class State { Idle, LineInUse, Online };
// The first two are outcomes of the enumeration itself. The other three list two links and differ
// in what the status of the first one says.
enum class Finding { EnumerationError, NoConnection, StatusError, FirstConnected, FirstOther };

struct PollCase {
  State from;
  Finding finding;
  State to;
  std::vector<LineEvent::Kind> posts;
};

// PrintToStringParamName makes the test's name from this text, for example
// fromIdle_FirstConnected. It must therefore stay unique per case and hold only letters, digits
// and underscores. The arrays are indexed by enum value, so they must follow the order of the
// enums.
std::ostream& operator<<(std::ostream& os, const PollCase& c) {
  static const char* const states[] = {"Idle", "LineInUse", "Online"};
  static const char* const findings[] = {"EnumerationError", "NoConnection", "StatusError",
                                         "FirstConnected", "FirstOther"};
  return os << "from" << states[static_cast<int>(c.from)] << "_"
            << findings[static_cast<int>(c.finding)];
}

// Sets the starting flags and also builds the expected ones. Idle gives lineUp 0 and netUp 0,
// LineInUse 1 and 0, Online 1 and 1; the net is never up without the line.
void setFlags(ConnectionFlags& flags, State s) {
  flags.lineUp = s == State::Idle ? 0 : 1;
  flags.netUp = s == State::Online ? 1 : 0;
}

class OnePoll : public testing::TestWithParam<PollCase> {};

TEST_P(OnePoll, MovesAndPostsAsTheTableSays) {
  const PollCase& c = GetParam();
  ConnectionFlags flags;
  setFlags(flags, c.from);
  FakeRemote remote;
  constexpr ConnectionHandle first = 5;
  constexpr ConnectionHandle second = 6;
  switch (c.finding) {
    case Finding::EnumerationError:
      remote.set({3, 0, 0});
      break;
    case Finding::NoConnection:
      remote.set({0, 0, 0});
      break;
    default:
      // StatusError also comes through here but sets no status for the first link, so it rests on
      // what FakeRemote answers for a handle it was not told about.
      remote.set({0, 2, first});
  }
  if (c.finding == Finding::FirstConnected) remote.setStatus(first, {0, true});
  if (c.finding == Finding::FirstOther) remote.setStatus(first, {0, false});
  // The second connection is always in the opposite state: only the first may count.
  remote.setStatus(second, {0, c.finding != Finding::FirstConnected});

  RecordingPoster poster(flags);
  FakeClock clock;
  constexpr Tick SeenAt = 0xFFFFFF00;
  clock.now = SeenAt;
  FakeMessageBox box;
  ConnectionWatcher watcher(remote, flags, poster, clock, box);
  watcher.pollOnce();

  // Compares the order of the events as well as their kinds.
  EXPECT_EQ(poster.kinds(), c.posts);
  ConnectionFlags expected;
  setFlags(expected, c.to);
  EXPECT_EQ(flags.lineUp, expected.lineUp);
  EXPECT_EQ(flags.netUp, expected.netUp);
  // Each event goes out stamped with the poll's tick, while its flag still shows the old value.
  for (const auto& p : poster.posts) {
    EXPECT_EQ(p.event.seenAt, SeenAt);
    // The poster was given the flags and keeps their values with each post. From Idle to Online,
    // LineUp must be recorded with lineUp 0 and NetUp with netUp 0, although both flags are 1 once
    // the poll is over.
    switch (p.event.kind) {
      case LineEvent::Kind::LineUp:
        EXPECT_EQ(p.lineUp, 0u);
        break;
      case LineEvent::Kind::LineDown:
        EXPECT_EQ(p.lineUp, 1u);
        break;
      case LineEvent::Kind::NetUp:
        EXPECT_EQ(p.netUp, 0u);
        break;
      case LineEvent::Kind::NetDown:
        EXPECT_EQ(p.netUp, 1u);
        break;
    }
  }
  // An empty list passes, so findings that lead to no status query need no exception here.
  for (ConnectionHandle asked : remote.statusAsked) EXPECT_EQ(asked, first);
}

using N = LineEvent::Kind;
// Going up posts LineUp before NetUp, and going down posts NetDown before LineDown. A failed
// enumeration changes nothing from any state. An unreadable status still proves that a link
// exists, so it raises the line from Idle, but it does not take an Online state down.
INSTANTIATE_TEST_SUITE_P(
    StateTable, OnePoll,
    testing::Values(
        PollCase{State::Idle, Finding::EnumerationError, State::Idle, {}},
        PollCase{State::LineInUse, Finding::EnumerationError, State::LineInUse, {}},
        PollCase{State::Online, Finding::EnumerationError, State::Online, {}},
        PollCase{State::Idle, Finding::NoConnection, State::Idle, {}},
        PollCase{State::LineInUse, Finding::NoConnection, State::Idle, {N::LineDown}},
        PollCase{State::Online, Finding::NoConnection, State::Idle, {N::NetDown, N::LineDown}},
        PollCase{State::Idle, Finding::StatusError, State::LineInUse, {N::LineUp}},
        PollCase{State::LineInUse, Finding::StatusError, State::LineInUse, {}},
        PollCase{State::Online, Finding::StatusError, State::Online, {}},
        PollCase{State::Idle, Finding::FirstConnected, State::Online, {N::LineUp, N::NetUp}},
        PollCase{State::LineInUse, Finding::FirstConnected, State::Online, {N::NetUp}},
        PollCase{State::Online, Finding::FirstConnected, State::Online, {}},
        PollCase{State::Idle, Finding::FirstOther, State::LineInUse, {N::LineUp}},
        PollCase{State::LineInUse, Finding::FirstOther, State::LineInUse, {}},
        PollCase{State::Online, Finding::FirstOther, State::LineInUse, {N::NetDown}}),
    testing::PrintToStringParamName());

// What one look finds: `count` links, the first `first`, connected or not (0 for a status
// that cannot be read), and those listed after it.
struct Found {
  std::uint32_t count;
  ConnectionHandle first;
  // 1 is connected and -1 is listed but not connected.
  int connected;
  // The count includes the first link, so {2, 5, 1, {6}} is link 5, connected, with link 6 after
  // it. A case may leave this empty even with a count of 2.
  std::vector<ConnectionHandle> next = {};
};

struct TwoLooksCase {
  const char* name;
  Found before;
  Found after;
  std::vector<LineEvent::Kind> posts;  // by the second look
  std::uint32_t lineUp;
  std::uint32_t netUp;
};

// This becomes the test's name, so the names in the table must be unique and free of spaces and
// punctuation.
std::ostream& operator<<(std::ostream& os, const TwoLooksCase& c) {
  return os << c.name;
}

class TwoLooks : public testing::TestWithParam<TwoLooksCase> {};

// Both looks go through one watcher, so its flags and what it remembers of the first look carry
// over into the second.
TEST_P(TwoLooks, AFirstLinkTheLastLookDidNotFindIsANewCall) {
  const TwoLooksCase& c = GetParam();
  WatcherRig rig;
  FakeRemote remote;
  ConnectionWatcher watcher(remote, rig.flags, rig.poster, rig.clock, rig.box);
  for (const Found& f : {c.before, c.after}) {
    // The last field tells how many entries of the enumeration's next are filled.
    Enumeration e{0, f.count, f.first, static_cast<std::uint32_t>(f.next.size())};
    std::ranges::copy(f.next, e.next.begin());
    remote.set(e);
    remote.setStatus(f.first, f.connected == 0 ? ConnectionStatus{5, false}
                                               : ConnectionStatus{0, f.connected > 0});
    // Cleared before each poll, so that only the second look's posts are left after the loop.
    rig.poster.posts.clear();
    watcher.pollOnce();
  }
  EXPECT_EQ(rig.poster.kinds(), c.posts);
  EXPECT_EQ(rig.flags.lineUp, c.lineUp);
  EXPECT_EQ(rig.flags.netUp, c.netUp);
  for (const auto& p : rig.poster.posts) {
    const bool up = p.event.kind == N::LineUp || p.event.kind == N::NetUp;
    const bool line = p.event.kind == N::LineUp || p.event.kind == N::LineDown;
    // In ConnectedThenAnotherConnected both flags are 1 before and after the second look, yet
    // LineUp and NetUp must be recorded with 0. This proves that the flags really dropped between
    // the old call and the new one.
    EXPECT_EQ(line ? p.lineUp : p.netUp, up ? 0u : 1u);  // posted before its flag changes
    // The new call is named by the link it came up on.
    if (up) {
      EXPECT_EQ(p.event.connection, c.after.first) << p.event.kind;
    }
  }
}

// A first link is a new call only if the last look listed it nowhere, neither as first nor after
// it. In TheThirdMovesUpPastANewOne, link 9 was already in {6, 9}, so nothing is posted even
// though 12 is new behind it. In TwoThenANewOne, link 7 was neither 5 nor 6, so the old call is
// taken down and a new one announced. A known link that moves up without being connected costs
// only the net.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoLooks,
    testing::Values(
        TwoLooksCase{"ConnectedThenAnotherConnected", {1, 5, 1}, {1, 6, 1},
                     {N::NetDown, N::LineDown, N::LineUp, N::NetUp}, 1, 1},
        TwoLooksCase{"DiallingThenAnotherDialling", {1, 5, -1}, {1, 6, -1},
                     {N::LineDown, N::LineUp}, 1, 0},
        TwoLooksCase{"ConnectedThenAnotherUnreadable", {1, 5, 1}, {1, 6, 0},
                     {N::NetDown, N::LineDown, N::LineUp}, 1, 0},
        TwoLooksCase{"ConnectedThenTwoNew", {1, 5, 1}, {2, 6, -1},
                     {N::NetDown, N::LineDown, N::LineUp}, 1, 0},
        TwoLooksCase{"SameLink", {1, 5, 1}, {1, 5, 1}, {}, 1, 1},
        TwoLooksCase{"TheSecondMovesUp", {2, 5, 1, {6}}, {1, 6, 1}, {}, 1, 1},
        TwoLooksCase{"TheSecondMovesUpNotConnected", {2, 5, 1, {6}}, {1, 6, -1}, {N::NetDown}, 1,
                     0},
        TwoLooksCase{"TheThirdMovesUpPastANewOne", {3, 5, 1, {6, 9}}, {2, 9, 1, {12}}, {}, 1, 1},
        // Quick redials while another link is up: a new first is a new call, whatever the count.
        TwoLooksCase{"TwoThenANewOne", {2, 5, 1, {6}}, {1, 7, 1},
                     {N::NetDown, N::LineDown, N::LineUp, N::NetUp}, 1, 1},
        TwoLooksCase{"TwoThenTwoNew", {2, 5, 1, {6}}, {2, 7, -1, {8}},
                     {N::NetDown, N::LineDown, N::LineUp}, 1, 0}),
    testing::PrintToStringParamName());

// Stands in for a failed thread creation, noting whether the flag was already up.
class FailingStarter final : public ThreadStarter {
 public:
  // Returns false without ever running the function it was given.
  bool start(std::thread&, std::function<void()>) override {
    runningWhenAsked = watcher != nullptr && watcher->watcherRunning();
    return false;
  }
  // Set after construction, because the watcher's constructor already needs the starter. While it
  // is null, the flag is noted as down.
  const ConnectionWatcher* watcher = nullptr;
  bool runningWhenAsked = false;
};

TEST(WatcherStart, FailedThreadCreationShowsTheMessageAndStartUpGoesOn) {
  WatcherRig rig;
  FakeRemote remote;
  FailingStarter starter;
  ConnectionWatcher watcher(remote, rig.flags, rig.poster, rig.clock, rig.box, starter);
  starter.watcher = &watcher;

  watcher.startWatcher();

  EXPECT_TRUE(starter.runningWhenAsked);  // raised before the thread could test it
  EXPECT_FALSE(watcher.watcherRunning());
  EXPECT_FALSE(watcher.hasThread());
  EXPECT_EQ(rig.box.shown, std::vector<std::string>{std::string(strings::WatcherThreadFailed)});
  // The failed start must not fall back to polling on the calling thread.
  EXPECT_EQ(remote.enumerationCount(), 0);
  watcher.stopWatcher();  // shutdown still runs its pause and finds nothing to join
  // One entry in all: the pause belongs to stopWatcher(), and the failed start asked the clock for
  // none.
  EXPECT_EQ(rig.clock.sleeps, std::vector<std::uint32_t>{600});
}

}  // namespace
}  // namespace varnel
