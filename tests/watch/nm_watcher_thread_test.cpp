// The watcher thread polling the NetworkManager backend while the test's thread runs the event
// loop that keeps the backend's snapshot current, as the monitor's thread does in the program.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fakes.h"
#include "nm_test_support.h"
#include "wait.h"
#include "watch/connection_watcher.h"

namespace varnel::test {
namespace {

using N = LineEvent::Kind;
using namespace std::chrono_literals;

TEST_F(NmBackendTest, WatcherThreadSeesACallFromDiallingToGone) {
  ASSERT_TRUE(mock.addDialUp("1", "802-3-ethernet", 2));
  NmRemoteAccess& remote = open(SignalsOnly);
  WatcherRig rig;
  RecordingPoster& poster = rig.poster;
  ConnectionWatcher watcher(remote, rig.flags, poster, rig.clock, rig.box);
  watcher.startWatcher();
  const auto posted = [&](std::size_t n) { return waitUntil([&] { return poster.waitFor(n, 0s); }); };
  ASSERT_TRUE(waitUntil([&] { return remote.enumerate().rc == 0; }));

  ASSERT_TRUE(mock.addDialUp("4", "gsm", 1));
  ASSERT_TRUE(posted(1));
  ASSERT_TRUE(mock.setState("4", 2));
  ASSERT_TRUE(posted(2));
  ASSERT_TRUE(mock.setState("4", 3));
  ASSERT_TRUE(posted(3));
  ASSERT_TRUE(mock.remove("4"));
  ASSERT_TRUE(posted(4));
  watcher.stopWatcher();

  EXPECT_EQ(poster.kinds(),
            (std::vector<N>{N::LineUp, N::NetUp, N::NetDown, N::LineDown}));
  EXPECT_EQ(rig.flags.lineUp, 0u);  // the ethernet connection left beside it does not count
  EXPECT_EQ(rig.flags.netUp, 0u);
}

// A failed attempt lives some tens of milliseconds and goes from activating straight to
// deactivated; it is phone time all the same, and the woken watcher sees every one.
TEST_F(NmBackendTest, WatcherThreadSeesA30msAttempt) {
  NmRemoteAccess& remote = open(SignalsOnly);
  WatcherRig rig;
  RecordingPoster& poster = rig.poster;
  ConnectionWatcher watcher(remote, rig.flags, poster, rig.clock, rig.box);
  watcher.startWatcher();
  ASSERT_TRUE(waitUntil([&] { return remote.enumerate().rc == 0; }));

  ASSERT_TRUE(mock.addDialUp("4", "pppoe", 1));
  waitUntil([] { return false; }, 30);
  mock.failAttempt("4");
  ASSERT_TRUE(waitUntil([&] { return poster.waitFor(2, 0s) && remote.enumerate().count == 0; }));
  watcher.stopWatcher();

  EXPECT_EQ(poster.kinds(), (std::vector<N>{N::LineUp, N::LineDown}));
}

}  // namespace
}  // namespace varnel::test
