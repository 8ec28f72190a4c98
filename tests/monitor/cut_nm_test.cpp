// The limit's cut on NetworkManager's stand-in, through the pieces the program joins: the
// watcher's looks, the tick, the notices and the merged view, with no pppd link beside it. The
// service alone can refuse one link's hang-up and hold more links than the view names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/fake_notifier.h"
#include "monitor/limit_notices.h"
#include "monitor/monitor_controller.h"
#include "monitor_fakes.h"
#include "watch/nm_test_support.h"
#include "watch/merged_remote_access.h"

namespace varnel::test {
namespace {

constexpr std::uint32_t Activated = 2;

// Hands each line event to the controller at once, as the monitor's thread does.
class ToController final : public LineEventPoster {
 public:
  explicit ToController(MonitorController& controller) : controller_(controller) {}
  void post(LineEvent e) override { controller_.handle(e); }

 private:
  MonitorController& controller_;
};

// A phone limit of 10 s, and everything the tick reaches around the NetworkManager backend.
struct MonitorRig {
  explicit MonitorRig(RemoteAccess& nm) : view(nm, noPppd) {
    noPppd.set({0, 0, 0});
    view.setAnswerListener(&notices);
    view.setErrorLog(&errors);
    profile.ints = {
        {"Settings/ObsTime", 1}, {"Settings/HangUpTime", 10}, {"Data/ResetDayNext", 20991231}};
    controller.startUp();
  }
  ~MonitorRig() {
    view.setAnswerListener(nullptr);
    view.setErrorLog(nullptr);
  }

  // One tick, `ms` after the last.
  void tickAfter(std::uint32_t ms) {
    clock.now += ms;
    controller.onTick();
  }
  // The watcher's looks, the event loop keeping the snapshot current meanwhile, until the view
  // finds `count` links.
  bool looksFind(std::uint32_t count) {
    return waitUntil([&] {
      watcher.pollOnce();
      const Enumeration e = view.enumerate();
      return e.rc == 0 && e.count == count;
    });
  }
  bool told(const char* summary) {
    return waitUntil(
        [&] { return !notifier.shown.empty() && notifier.shown.back().summary == summary; });
  }

  FakeRemote noPppd;
  MergedRemoteAccess view;
  Log log;
  FakeClock clock{log};
  FakeProfile profile{log};
  SettingsStore store{profile};
  ConnectionFlags flags;
  FakeWatcher watcherControl{log};
  MonitorState state;
  LineControl line{view, clock, state.lastHangUpTick};
  FakeWindow window{log};
  FakeTimer timer{log};
  FakeNotifier notifier;
  FakeErrorLog errors;
  LimitNotices notices{view, notifier, errors};
  MonitorController controller{
      state, {clock, store, flags, watcherControl, line, window, timer, &notices}};
  ToController poster{controller};
  FakeMessageBox box;
  ConnectionWatcher watcher{view, flags, poster, clock, box};
};

class CutOnNetworkManager : public NmBackendTest {
 protected:
  void start() {
    open(SignalsOnly);
    monitor = std::make_unique<MonitorRig>(*backend);
  }
  void TearDown() override {
    monitor.reset();
    NmBackendTest::TearDown();
  }

  std::unique_ptr<MonitorRig> monitor;
};

TEST_F(CutOnNetworkManager, ARefusedHangUpMovesTheCutToTheNextLink) {
  ASSERT_TRUE(mock.addDialUp("1", "gsm", Activated));
  ASSERT_TRUE(mock.addDialUp("2", "gsm", Activated));
  ASSERT_TRUE(mock.refuseDeactivate("org.freedesktop.NetworkManager.PermissionDenied",
                                    "Not authorized", "1"));
  start();
  ASSERT_TRUE(monitor->looksFind(2));
  ASSERT_EQ(monitor->flags.lineUp, 1u);

  monitor->tickAfter(10000);
  EXPECT_EQ(mock.deactivateCalls(), QStringList{NmMock::activePath("1")});
  ASSERT_TRUE(monitor->told("回線を切断できません"));

  monitor->tickAfter(1000);
  EXPECT_EQ(mock.deactivateCalls(),
            (QStringList{NmMock::activePath("1"), NmMock::activePath("2")}));
  EXPECT_TRUE(monitor->told("回線を切断しました"));
  EXPECT_TRUE(monitor->looksFind(1));
  EXPECT_EQ(monitor->errors.lines.size(), 1u);  // the refusal
}

TEST_F(CutOnNetworkManager, FortyLinksAreCutAndToldOfOnce) {
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(mock.addDialUp(QString::number(i), "gsm", Activated));
  start();
  ASSERT_TRUE(monitor->looksFind(40));
  ASSERT_EQ(monitor->flags.lineUp, 1u);
  ASSERT_EQ(monitor->errors.lines.size(), 1u);
  EXPECT_NE(monitor->errors.lines[0].find("40件"), std::string::npos);

  monitor->tickAfter(10000);
  ASSERT_TRUE(monitor->looksFind(39));
  monitor->tickAfter(1000);
  ASSERT_TRUE(monitor->looksFind(38));
  EXPECT_EQ(mock.deactivateCalls(),
            (QStringList{NmMock::activePath("1"), NmMock::activePath("2")}));
  EXPECT_EQ(monitor->errors.lines.size(), 1u);
}

}  // namespace
}  // namespace varnel::test
