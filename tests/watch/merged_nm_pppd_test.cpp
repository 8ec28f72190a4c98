// The merged view of the NetworkManager mock and a fake tree with pppd links, through the
// watcher's poll and the line control, as the program runs them.
#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>

#include "fakes.h"
#include "nm_test_support.h"
#include "pppd_fake_root.h"
#include "wait.h"
#include "watch/connection_watcher.h"
#include "watch/line_control.h"
#include "watch/merged_remote_access.h"

namespace varnel::test {
namespace {

using N = LineEvent::Kind;

class MergedSources : public NmBackendTest {
 protected:
  void SetUp() override {
    NmBackendTest::SetUp();
    tree.addProcess(1, "systemd", 5);
  }

  void TearDown() override {
    watcher.reset();
    view.reset();
    pppd.reset();
    NmBackendTest::TearDown();
  }

  void openAll() {
    open(SignalsOnly);
    PppdOptions o = tree.options(&launcher);
    o.sendSignal = [this](pid_t pid, int signal) {
      sent.emplace_back(pid, signal);
      return 0;
    };
    pppd = std::make_unique<PppdRemoteAccess>(std::move(o));
    view = std::make_unique<MergedRemoteAccess>(*backend, *pppd);
    watcher = std::make_unique<ConnectionWatcher>(*view, flags, poster, clock, box);
  }

  // Polls until the view finds `count` links, the event loop keeping NetworkManager's snapshot
  // current meanwhile.
  bool pollsTo(std::uint32_t count) {
    return waitUntil([&] {
      watcher->pollOnce();
      const Enumeration e = view->enumerate();
      return e.rc == 0 && e.count == count;
    });
  }

  PppdFakeRoot tree;
  std::unique_ptr<PppdRemoteAccess> pppd;
  std::unique_ptr<MergedRemoteAccess> view;
  ConnectionFlags flags;
  RecordingPoster poster{flags};
  FakeClock clock;
  FakeMessageBox box;
  std::unique_ptr<ConnectionWatcher> watcher;
  std::vector<std::pair<pid_t, int>> sent;
  FakeLauncher launcher;
};

TEST_F(MergedSources, BothKindsOfLinkAreTimedAndHungUp) {
  // NetworkManager's gsm link runs over its own pppd, which must not count a second time.
  ASSERT_TRUE(mock.addDialUp("5", "gsm", 2));
  tree.addProcess(2200, "pppd", 80000, NetworkManagersPppd);
  tree.writePidFile("ppp0", 2200);
  tree.setInterface("ppp0", InterfaceUpFlags);
  openAll();
  ASSERT_TRUE(pollsTo(1));
  EXPECT_EQ(poster.kinds(), (std::vector<N>{N::LineUp, N::NetUp}));

  // A pppd of our own starts dialling: NetworkManager's link stays the first.
  tree.addProcess(4100, "pppd", 90000);
  ASSERT_TRUE(pollsTo(2));
  EXPECT_EQ(poster.kinds().size(), 2u);

  Tick lastHangUp = 0;
  LineControl line(*view, clock, lastHangUp);
  clock.now = 50000;
  line.hangUp();
  EXPECT_EQ(mock.deactivateCalls(), QStringList{NmMock::activePath("5")});
  EXPECT_TRUE(sent.empty());
  tree.removeProcess(2200);
  tree.removePidFile("ppp0");
  tree.removeInterface("ppp0");
  ASSERT_TRUE(pollsTo(1));  // the pppd link is first now, and still dialling
  EXPECT_EQ(flags.lineUp, 1u);
  EXPECT_EQ(flags.netUp, 0u);

  tree.writePidFile("ppp1", 4100);
  tree.setInterface("ppp1", InterfaceUpFlags);
  watcher->pollOnce();
  EXPECT_EQ(flags.netUp, 1u);

  clock.now = 60000;
  line.hangUp();
  EXPECT_EQ(sent, (std::vector<std::pair<pid_t, int>>{{4100, SIGTERM}}));
  EXPECT_EQ(lastHangUp, 60000u);
  tree.removeProcess(4100);
  watcher->pollOnce();
  EXPECT_EQ(poster.kinds(),
            (std::vector<N>{N::LineUp, N::NetUp, N::NetDown, N::NetUp, N::NetDown, N::LineDown}));
}

TEST_F(MergedSources, APppdLinkIsWatchedWithoutNetworkManager) {
  mock.stopService();
  tree.addProcess(4100, "pppd", 90000);
  tree.writePidFile("ppp0", 4100);
  tree.setInterface("ppp0", InterfaceUpFlags);
  openAll();
  watcher->pollOnce();
  EXPECT_EQ(poster.kinds(), (std::vector<N>{N::LineUp, N::NetUp}));
}

// One connect, one attempt: NetworkManager's dial-up profile when it has one, pon only when it
// has none or is not there.
TEST_F(MergedSources, OneConnectDialsOnce) {
  tree.installPon();
  tree.configurePeer();
  mock.addProfile("lan", "802-3-ethernet", 900);
  openAll();
  ASSERT_TRUE(pollsTo(0));
  Tick lastHangUp = 0;
  LineControl line(*view, clock, lastHangUp);

  line.connect();  // no dial-up profile
  ASSERT_TRUE(waitUntil([&] { return !launcher.started.empty(); }));
  EXPECT_EQ(launcher.started.front().first, PppdFakeRoot::Pon);
  EXPECT_TRUE(mock.activateCalls().isEmpty());

  const QString gsm = mock.addProfile("gsm", "gsm", 100);
  line.connect();
  ASSERT_TRUE(pollsTo(1));  // activated, so the search is over
  EXPECT_EQ(mock.activateCalls(), QStringList{gsm});
  EXPECT_EQ(launcher.started.size(), 1u);

  line.hangUp();
  ASSERT_TRUE(pollsTo(0));
  mock.stopService();
  ASSERT_TRUE(waitUntil([&] { return backend->enumerate().rc == RemoteError::Unavailable; }));
  line.connect();  // no NetworkManager
  ASSERT_TRUE(waitUntil([&] { return launcher.started.size() == 2; }));
}

}  // namespace
}  // namespace varnel::test
