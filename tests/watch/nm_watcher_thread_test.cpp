// The watcher thread polling the NetworkManager backend while the test's thread runs the event
// loop that keeps the backend's snapshot current, as the monitor's thread does in the program.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fakes.h"
#include "nm_test_support.h"
#include "watch/connection_watcher.h"

namespace varnel::test {
namespace {

using N = Notification;
using namespace std::chrono_literals;

TEST_F(NmBackendTest, WatcherThreadSeesACallFromDiallingToGone) {
  ASSERT_TRUE(mock.addDialUp("1", "802-3-ethernet", 2));
  NmRemoteAccess& remote = open(SignalsOnly);
  ConnectionFlags flags;
  RecordingPoster poster(flags);
  FakeClock clock;
  FakeMessageBox box;
  ConnectionWatcher watcher(remote, flags, poster, clock, box);
  watcher.startWatcher();
  const auto posted = [&](std::size_t n) { return settle([&] { return poster.waitFor(n, 0s); }); };
  ASSERT_TRUE(settle([&] { return remote.enumerate().rc == 0; }));

  ASSERT_TRUE(mock.addDialUp("4", "gsm", 1));
  ASSERT_TRUE(posted(1));
  ASSERT_TRUE(mock.setState("4", 2));
  ASSERT_TRUE(posted(2));
  ASSERT_TRUE(mock.setState("4", 3));
  ASSERT_TRUE(posted(3));
  ASSERT_TRUE(mock.remove("4"));
  ASSERT_TRUE(posted(4));
  watcher.stopWatcher();

  EXPECT_EQ(poster.notifications(),
            (std::vector<Notification>{N::LineUp, N::NetUp, N::NetDown, N::LineDown}));
  EXPECT_EQ(flags.lineUp, 0u);  // the ethernet connection left beside it does not count
  EXPECT_EQ(flags.netUp, 0u);
}

}  // namespace
}  // namespace varnel::test
