// The watcher thread polling the merged view of a fake NetworkManager and the pppd backend on a
// fake tree, while the test's thread hangs up through the same view, as the monitor's does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_pppd_watch.h"
#include "fakes.h"
#include "pppd_fake_root.h"
#include "watch/connection_watcher.h"
#include "watch/line_control.h"
#include "watch/merged_remote_access.h"

namespace varnel::test {
namespace {

using N = Notification;
using namespace std::chrono_literals;

TEST(MergedViewThreads, APppdLinkSeenAndHungUpWhileTheWatcherPolls) {
  PppdFakeRoot tree;
  tree.addProcess(1, "systemd", 5);
  std::mutex sentMutex;
  std::vector<pid_t> sent;
  PppdOptions o = tree.options();
  o.sendSignal = [&](pid_t pid, int) {
    std::lock_guard lock(sentMutex);
    sent.push_back(pid);
    return 0;
  };
  PppdRemoteAccess pppd(std::move(o));
  FakeRemote nm;  // NetworkManager absent
  MergedRemoteAccess view(nm, pppd);
  WatcherRig rig;
  RecordingPoster& poster = rig.poster;
  ConnectionWatcher watcher(view, rig.flags, poster, rig.clock, rig.box);
  Tick lastHangUp = 0;
  LineControl line(view, rig.clock, lastHangUp);
  watcher.startWatcher();

  tree.addProcess(4100, "pppd", 90000);
  ASSERT_TRUE(poster.waitFor(1, 5s));
  tree.writePidFile("ppp0", 4100);
  tree.setInterface("ppp0", InterfaceUpFlags);
  ASSERT_TRUE(poster.waitFor(2, 5s));
  for (int i = 0; i < 20; ++i) line.hangUp();  // alongside the watcher's polls
  tree.removeProcess(4100);
  ASSERT_TRUE(poster.waitFor(4, 5s));
  watcher.stopWatcher();

  EXPECT_EQ(poster.notifications(), (std::vector<N>{N::LineUp, N::NetUp, N::NetDown, N::LineDown}));
  std::lock_guard lock(sentMutex);
  EXPECT_EQ(sent, std::vector<pid_t>(20, 4100));
}

// With a pppd installed and none running, the watcher sleeps until NetworkManager or the pppd
// watch tells it. Told of an exec that has not yet given the process pppd's name, it looks again
// on the clock for a while, and finds the link without more news.
TEST(MergedViewThreads, NewsOfAStartWakesTheWatcherAndItsQuickLooksFindTheLink) {
  PppdFakeRoot tree;
  tree.addProcess(1, "systemd", 5);
  tree.addProcess(4100, "pon", 90000, {"/bin/sh", "/usr/bin/pon"});
  PppdOptions o = tree.options();
  auto owned = std::make_unique<FakePppdWatch>();
  FakePppdWatch& watch = *owned;
  o.watch = std::move(owned);
  PppdRemoteAccess pppd(std::move(o));
  FakeRemote nm;
  nm.tells = true;
  nm.set({0, 0, 0});
  MergedRemoteAccess view(nm, pppd);
  WatcherRig rig;
  RecordingPoster& poster = rig.poster;
  ConnectionWatcher watcher(view, rig.flags, poster, rig.clock, rig.box);
  const auto looked = [&](int n) {
    for (int i = 0; i < 1000 && nm.enumerationCount() < n; ++i) std::this_thread::sleep_for(10ms);
    return nm.enumerationCount() >= n;
  };
  watcher.startWatcher();
  ASSERT_TRUE(looked(1));
  ASSERT_EQ(view.pollIntervalMs(), NoTimedLook);

  watch.fire();  // the exec, as the monitor's thread hears it
  ASSERT_TRUE(looked(2));
  tree.addProcess(4100, "pppd", 90000);  // its new name, told of by no one
  ASSERT_TRUE(poster.waitFor(1, 5s));
  watcher.stopWatcher();
  EXPECT_EQ(poster.notifications(), std::vector<N>{N::LineUp});
}

}  // namespace
}  // namespace varnel::test
