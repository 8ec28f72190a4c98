// The watcher thread polling the merged view of a fake NetworkManager and the pppd backend on a
// fake tree, while another thread hangs up through the same view, as the monitor's does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "fake_pppd_watch.h"
#include "fakes.h"
#include "pppd_fake_root.h"
#include "watch/connection_watcher.h"
#include "watch/line_control.h"
#include "watch/merged_remote_access.h"

namespace varnel::test {
namespace {

using N = LineEvent::Kind;
using namespace std::chrono_literals;

// Answers by the number of its enumerations so far: `answer(k)` for the k-th, from 1.
class CountedSource final : public RemoteAccess {
 public:
  explicit CountedSource(std::function<Enumeration(std::uint64_t)> answer)
      : answer_(std::move(answer)) {}
  Enumeration enumerate() override { return answer_(++calls_); }
  ConnectionStatus status(ConnectionHandle) override { return {1, false}; }
  void hangUp(ConnectionHandle) override {}
  void attemptConnect() override {}

 private:
  std::function<Enumeration(std::uint64_t)> answer_;
  std::atomic<std::uint64_t> calls_{0};
};

// The watcher and the line control look at once. Every look must read both sources as one,
// and apply what it read before the next look reads: the preferred link 3 is there at every odd
// look and gone at every even one, and the other source's link is new at every look (its handle
// is the look's number). So an odd look finds 3 first, an even look the other's link of the same
// look; any other answer is a look made of two, or one applied out of turn.
TEST(MergedViewThreads, TwoThreadsLookingAtOnceSeeLooksInTheirOrder) {
  CountedSource preferred([](std::uint64_t k) {
    return k % 2 == 1 ? Enumeration{0, 1, 3} : Enumeration{0, 0, 0};
  });
  CountedSource other([](std::uint64_t k) { return Enumeration{0, 1, k}; });
  MergedRemoteAccess view(preferred, other);
  constexpr int LooksEach = 20000;
  std::vector<Enumeration> seen[2];
  const auto look = [&](std::vector<Enumeration>& out) {
    for (int i = 0; i < LooksEach; ++i) out.push_back(view.enumerate());
  };
  std::thread second(look, std::ref(seen[1]));
  look(seen[0]);
  second.join();

  int preferredFirst = 0;
  for (const auto& mine : seen) {
    for (const Enumeration& e : mine) {
      ASSERT_EQ(e.rc, 0u);
      if (e.first == 3) {
        ASSERT_EQ(e.count, 2u);
        ++preferredFirst;
      } else {
        ASSERT_EQ(e.count, 1u);
        ASSERT_EQ(e.first & MergedRemoteAccess::OtherSourceBit, MergedRemoteAccess::OtherSourceBit);
        ASSERT_EQ((e.first & ~MergedRemoteAccess::OtherSourceBit) % 2, 0u) << e.first;
      }
    }
  }
  EXPECT_EQ(preferredFirst, LooksEach);
}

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
  ASSERT_TRUE(rig.lookUntil(1));
  tree.writePidFile("ppp0", 4100);
  tree.setInterface("ppp0", InterfaceUpFlags);
  ASSERT_TRUE(rig.lookUntil(2));
  std::thread hangUps([&line] {
    for (int i = 0; i < 20; ++i) line.hangUp();
  });
  for (int i = 0; i < 20; ++i) rig.clock.endPause();  // looks alongside the hang-ups
  hangUps.join();
  tree.removeProcess(4100);
  ASSERT_TRUE(rig.lookUntil(4));
  watcher.stopWatcher();

  EXPECT_EQ(poster.kinds(), (std::vector<N>{N::LineUp, N::NetUp, N::NetDown, N::LineDown}));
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
  // Its new name, told of by no one: a quick look on the clock finds it.
  tree.addProcess(4100, "pppd", 90000);
  ASSERT_TRUE(rig.lookUntil(1));
  watcher.stopWatcher();
  EXPECT_EQ(poster.kinds(), std::vector<N>{N::LineUp});
}

}  // namespace
}  // namespace varnel::test
