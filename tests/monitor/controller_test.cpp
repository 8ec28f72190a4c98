// The controller driven by hand: every fake writes into one log, so a test reads as the
// sequence of what the monitor did.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/fake_notifier.h"
#include "history/memory_history_store.h"
#include "monitor/monitor_controller.h"
#include "monitor_fakes.h"
#include "store/fake_profile.h"
#include "watch/fakes.h"

namespace varnel {
namespace {

class Controller : public testing::Test, protected ControllerRig {
 protected:
  Controller() {
    remote.logTo(log);
    clock.now = 100000;
  }

  // One dial-up line whose status can be read.
  void oneLine() {
    remote.set({0, 1, 1});
    remote.setStatus(1, {0, true});
  }
  // The log from here on, and a fresh start for the next look.
  Log take() {
    Log out;
    out.swap(log);
    return out;
  }
  void raise(bool lineFlag, bool netFlag) {
    flags.lineUp = lineFlag;
    flags.netUp = netFlag;
  }
};

TEST_F(Controller, FirstStartLoadsDefaultsThenStartsWatcherAndTimerAndFirstTickResets) {
  controller.startUp();
  EXPECT_EQ(
      take(),
      (Log{"addTrayIcon", "readInt Settings/FmtTime", "readInt Settings/ObsTime",
           "readInt Settings/ResetDay", "readInt Settings/HangUpTime", "readInt Settings/AdvTimeP",
           "readInt Settings/AdvTimeI", "readText Settings/Password", "readInt Data/ResetDayNext",
           "readInt Data/TotalTimeP", "readInt Data/TotalTimeI", "startWatcher",
           "startTimer 104 1000", "readInt Settings/IdleHangUp", "readInt Settings/IdleBytes",
           "readInt Settings/MaxCallTime", "readInt Settings/PricePerUnitP",
           "readInt Settings/PricePerUnitI", "readText Settings/WarnBefore"}));
  EXPECT_EQ(state.activeTimerId, 7);
  EXPECT_EQ(state.texts.phoneTimeText, "0秒");
  EXPECT_EQ(state.texts.netTimeText, "0秒");
  EXPECT_EQ(state.texts.limitTimeText, "3599999秒");
  EXPECT_EQ(state.texts.watchTargetText, "無効");
  EXPECT_EQ(state.texts.phoneStatusText, "未接続");

  controller.onTick();
  EXPECT_EQ(take(), (Log{"writeInt Data/ResetDayNext=20010501", "writeInt Data/TotalTimeP=0",
                         "writeInt Data/TotalTimeI=0", "refresh"}));
  controller.onTick();
  EXPECT_EQ(take(), (Log{"refresh"}));
}

TEST_F(Controller, StartUpRendersStoredValuesInTheStoredFormat) {
  profile.ints = {{"Settings/FmtTime", 2},       {"Settings/ObsTime", 2},
                  {"Settings/HangUpTime", 7200}, {"Data/TotalTimeP", 725},
                  {"Data/TotalTimeI", 61},       {"Data/ResetDayNext", 20010501}};
  controller.startUp();
  EXPECT_EQ(state.texts.phoneTimeText, "0時間 12分 05秒");
  EXPECT_EQ(state.texts.netTimeText, "0時間 01分 01秒");
  EXPECT_EQ(state.texts.limitTimeText, "2時間 00分 00秒");
  EXPECT_EQ(state.texts.watchTargetText, "ネット");
}

TEST_F(Controller, ResetZeroesOnlyTheTextsOfKindsThatAreDown) {
  state.period.ResetDayNext = 20010410;
  state.meter.TotalTimeP = 500;
  state.meter.TotalTimeI = 200;
  state.texts.phoneTimeText = "500秒";
  state.texts.netTimeText = "200秒";
  state.meter.openSession(LineKind::phone, clock.now);
  raise(true, false);
  clock.now += 30500;
  controller.onTick();
  EXPECT_EQ(state.texts.phoneTimeText, "30秒");  // the running session, counted from 0
  EXPECT_EQ(state.texts.netTimeText, "0秒");
  EXPECT_EQ(window.shown.phoneTimeText, "30秒");
  EXPECT_EQ(state.period.ResetDayNext, 20010501u);
}

TEST_F(Controller, TickShowsRunningTotalsAndIgnoresAFlagWhoseUpIsStillQueued) {
  state.meter.TotalTimeP = 100;
  state.meter.TotalTimeI = 40;
  state.period.ResetDayNext = 20991231;
  controller.onLineUp(clock.now);
  raise(true, true);  // net is up, its notification not handled yet
  clock.now += 42900;
  controller.onTick();
  EXPECT_EQ(state.texts.phoneTimeText, "142秒");
  EXPECT_EQ(state.texts.netTimeText, "40秒");
}

TEST_F(Controller, LimitHangsUpInTheSameTickBeforeTheRefreshAndStartsTheGuard) {
  state.period.ResetDayNext = 20991231;
  state.meter.ObsTime = WatchTarget::phone;
  state.meter.HangUpTime = 600;
  state.meter.TotalTimeP = 500;
  oneLine();
  controller.onLineUp(clock.now);
  raise(true, false);
  take();
  clock.now += 99999;
  controller.onTick();
  EXPECT_EQ(take(), (Log{"refresh"}));
  clock.now += 1;
  controller.onTick();
  EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));
  EXPECT_EQ(state.lastHangUpTick, clock.now);

  // Still over the limit while the line is seen: hung up again at every tick.
  clock.now += 1000;
  controller.onTick();
  EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));

  raise(false, false);
  controller.onLineDown(clock.now);
  EXPECT_EQ(state.meter.TotalTimeP, 680u);
  take();
  // The next call is hung up at the first tick after its line is seen, before its up.
  raise(true, false);
  controller.onTick();
  EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));
}

TEST_F(Controller, NetDownThenLineDownFromOnePollStoreNetFirst) {
  controller.onLineUp(clock.now);
  EXPECT_EQ(state.texts.phoneStatusText, "通話中");
  EXPECT_EQ(state.texts.netStatusText, "未接続");
  controller.onNetUp(clock.now);
  EXPECT_EQ(state.texts.netStatusText, "接続中");
  EXPECT_EQ(take(), (Log{"refresh", "enableDisconnect", "refresh"}));

  clock.now += 61000;
  controller.onNetDown(clock.now);
  EXPECT_EQ(state.texts.netStatusText, "未接続");
  EXPECT_EQ(take(), (Log{"refresh", "writeInt Data/TotalTimeI=120"}));
  EXPECT_EQ(window.shown.netTimeText, "120秒");
  controller.onLineDown(clock.now);
  EXPECT_EQ(take(), (Log{"refresh", "disableDisconnect", "writeInt Data/TotalTimeP=180"}));
  EXPECT_EQ(window.shown.phoneStatusText, "未接続");
  EXPECT_EQ(window.shown.netStatusText, "------");
  EXPECT_EQ(window.shown.phoneTimeText, "180秒");
}

// However late the monitor's thread gets to them, sessions run from stamp to stamp.
TEST_F(Controller, EachEventOpensOrClosesItsSessionAtItsStamp) {
  using Kind = LineEvent::Kind;
  const Tick up = clock.now;
  clock.now += 400000;
  controller.handle({Kind::LineUp, up});
  controller.handle({Kind::NetUp, up + 1000});
  EXPECT_TRUE(state.meter.phoneSessionOpen);
  EXPECT_TRUE(state.meter.netSessionOpen);
  controller.handle({Kind::NetDown, up + 62000});
  EXPECT_FALSE(state.meter.netSessionOpen);
  controller.handle({Kind::LineDown, up + 62000});
  EXPECT_FALSE(state.meter.phoneSessionOpen);
  EXPECT_EQ(state.meter.TotalTimeI, 120u);  // 61 s in units of 60
  EXPECT_EQ(state.meter.TotalTimeP, 180u);  // 62 s in units of 180
}

TEST_F(Controller, ShutDownClosesTheOpenSessionsIntoTheTotalsAndSavesEverything) {
  controller.startUp();
  state.meter.TotalTimeP = 360;
  controller.onLineUp(clock.now);
  clock.now += 20000;
  controller.onNetUp(clock.now);
  clock.now += 480000;
  take();
  controller.shutDown();
  EXPECT_FALSE(state.meter.phoneSessionOpen);
  EXPECT_FALSE(state.meter.netSessionOpen);
  EXPECT_EQ(take(), (Log{"showClosingNotice", "removeTrayIcon", "killTimer 7", "stopWatcher",
                         "writeInt Settings/FmtTime=0", "writeInt Settings/ObsTime=0",
                         "writeInt Settings/ResetDay=1", "writeInt Settings/HangUpTime=3599999",
                         "writeInt Settings/AdvTimeP=180", "writeInt Settings/AdvTimeI=60",
                         "writeText Settings/Password=", "writeInt Data/ResetDayNext=0",
                         "writeInt Data/TotalTimeP=900", "writeInt Data/TotalTimeI=540",
                         "writeText Settings/WinPos=-20,15", "destroyClosingNotice"}));
}

TEST_F(Controller, ShutDownSoonAfterAHangUpPausesAFullGuardFirst) {
  oneLine();
  line.hangUp();
  clock.now += 1000;
  take();
  controller.shutDown();
  const Log got = take();
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(Log(got.begin(), got.begin() + 5), (Log{"showClosingNotice", "removeTrayIcon",
                                                    "killTimer 0", "sleep 4000", "stopWatcher"}));
}

TEST_F(Controller, ShutDownExactlyAtTheGuardsEndDoesNotPause) {
  oneLine();
  line.hangUp();
  clock.now += HangUpGuardMs;
  take();
  controller.shutDown();
  for (const auto& entry : take()) EXPECT_NE(entry, "sleep 4000");
}

// The controller with its notices: they come after the tick's own steps and change none of them.
class ControllerWithNotices : public Controller {
 protected:
  FakeNotifier notifier{log};
  FakeErrorLog errors;
  LimitNotices notices{remote, notifier, errors};
  MonitorController told{state, {clock, store, flags, watcher, line, window, timer, &notices}};
};

TEST_F(ControllerWithNotices, TheAdvancedSettingsAreReadLastAtStartUp) {
  profile.texts["Settings/WarnBefore"] = "30";
  profile.ints["Settings/MaxCallTime"] = 600;
  told.startUp();
  const Log got = take();
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(got[got.size() - 7], "startTimer 104 1000");
  EXPECT_EQ(got.back(), "readText Settings/WarnBefore");
  EXPECT_EQ(state.advanced, (AdvancedSettings{0, DefaultIdleBytes, 600, 0, 0, "30"}));
}

TEST_F(ControllerWithNotices, WarningThenCutOffAfterTheRefreshWhileTheHangUpRepeats) {
  profile.texts["Settings/WarnBefore"] = "30";
  profile.ints = {
      {"Settings/ObsTime", 1}, {"Settings/HangUpTime", 100}, {"Data/ResetDayNext", 20010415}};
  told.startUp();
  oneLine();
  told.onLineUp(clock.now);
  raise(true, false);
  take();

  clock.now += 70000;
  told.onTick();
  EXPECT_EQ(take(), (Log{"refresh", "notify まもなく上限です"}));
  clock.now += 1000;
  told.onTick();
  EXPECT_EQ(take(), (Log{"refresh"}));

  clock.now += 29000;
  told.onTick();
  EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));
  notices.hangUpAccepted(1);  // the cut-off is told once the hang-up takes
  EXPECT_EQ(take(), (Log{"notify 回線を切断しました"}));
  clock.now += 1000;
  told.onTick();
  EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));
  EXPECT_TRUE(errors.lines.empty());
}

// At the limit, a first link that will not go (refused, or still there after the check) does
// not keep the next one up: each tick hangs up the first link not known to have refused.
class ControllerAtTheLimit : public ControllerWithNotices {
 protected:
  // Two links; the first is hung up as the limit is reached.
  void cutTwoLinks() {
    profile.ints = {
        {"Settings/ObsTime", 1}, {"Settings/HangUpTime", 10}, {"Data/ResetDayNext", 20991231}};
    told.startUp();
    remote.set({0, 2, 1, 1, {2}});
    remote.setStatus(1, {0, true});
    remote.setStatus(2, {0, true});
    told.onLineUp(clock.now);
    raise(true, false);
    clock.now += 10000;
    take();
    told.onTick();
    EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));
  }
  // The next two ticks cut the second link, which is told as cut once the service takes it.
  void nextTicksCutTheSecond() {
    take();
    clock.now += 1000;
    told.onTick();
    told.onTick();
    EXPECT_EQ(take(), (Log{"hangUp 2", "refresh", "hangUp 2", "refresh"}));
    notices.hangUpAccepted(2);
    EXPECT_EQ(take(), (Log{"notify 回線を切断しました"}));
  }
};

TEST_F(ControllerAtTheLimit, ARefusedHangUpMovesTheCutToTheNextLink) {
  cutTwoLinks();
  notices.hangUpRefused(1, "Operation not permitted");
  nextTicksCutTheSecond();

  // Every line gone: what was refused is forgotten, and the next call's first is cut again.
  raise(false, false);
  told.onLineDown(clock.now);
  told.onTick();
  raise(true, false);
  take();
  told.onTick();
  EXPECT_EQ(take().front(), "hangUp 1");
}

TEST_F(ControllerAtTheLimit, AFirstLinkStillUpAfterTheCheckMovesTheCutToTheNextLink) {
  cutTwoLinks();
  for (std::uint32_t s = 1; s <= StillUpAfterMs / 1000; ++s) {
    clock.now += 1000;
    told.onTick();
    EXPECT_EQ(take().front(), "hangUp 1");
  }
  EXPECT_EQ(notifier.shown.back().summary, "回線を切断できません");
  nextTicksCutTheSecond();
}

TEST_F(ControllerWithNotices, ANewPeriodWarnsAgain) {
  profile.texts["Settings/WarnBefore"] = "30";
  profile.ints = {{"Settings/ObsTime", 1},
                  {"Settings/HangUpTime", 100},
                  {"Data/TotalTimeP", 50},
                  {"Data/ResetDayNext", 20010415}};
  told.startUp();
  told.onLineUp(clock.now);
  raise(true, false);
  clock.now += 20000;
  told.onTick();
  ASSERT_EQ(notifier.shown.size(), 1u);

  clock.date = {2001, 4, 15};
  clock.now += 50000;  // 70 s of the call in the new period
  told.onTick();
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[1].body, "接続時間の上限まで残り約30秒です。");
}

// The idle hang-up and the cap per call, with the notices: a call on line 1, whose interface is
// ppp0, established at the first tick.
class ControllerWithCallRules : public ControllerWithNotices {
 protected:
  void callOn(std::map<std::string, std::uint32_t, std::less<>> ints) {
    ints.emplace("Data/ResetDayNext", 20991231);
    profile.ints = std::move(ints);
    ruled.startUp();
    remote.set({0, 1, handle});
    remote.setStatus(handle, {0, true});
    remote.interfaces[handle] = "ppp0";
    counters.counters["ppp0"] = {5000, 7000};
    ruled.onLineUp(clock.now);
    ruled.onNetUp(clock.now);
    raise(true, true);
    take();
  }
  // Ticks once a second until one hangs up; the seconds since the call began, if one did.
  std::optional<std::uint32_t> secondsToHangUp(std::uint32_t at_most,
                                               std::uint64_t bytesPerSecond = 0) {
    const Tick begun = clock.now;
    for (std::uint32_t s = 0; s <= at_most; ++s) {
      clock.now = begun + s * 1000;
      if (const auto it = counters.counters.find("ppp0"); it != counters.counters.end()) {
        it->second.rx += bytesPerSecond;
      }
      ruled.onTick();
      const Log got = take();
      if (std::find(got.begin(), got.end(), "hangUp " + std::to_string(handle)) != got.end()) {
        return s;
      }
    }
    return std::nullopt;
  }

  // The call's connection; each call is a connection of its own.
  ConnectionHandle handle = 1;
  test::FakeInterfaceCounters counters;
  IdleRule idle{remote, counters, errors};
  MonitorController ruled{
      state, {clock, store, flags, watcher, line, window, timer, &notices, nullptr, &idle}};
};

TEST_F(ControllerWithCallRules, AQuietLineIsHungUpAfterTheIdleTimeABusyOneIsNot) {
  callOn({{"Settings/IdleHangUp", 120}});
  EXPECT_EQ(secondsToHangUp(300, 100), std::nullopt);  // 6000 bytes a minute
  EXPECT_EQ(counters.reads, 301);                      // once a tick
  ruled.onNetDown(clock.now);
  ruled.onNetUp(clock.now);
  EXPECT_EQ(secondsToHangUp(300, 10), 120u);   // 600 a minute: quiet enough
  EXPECT_EQ(state.lastHangUpTick, clock.now);  // the guard, as for the limit
  notices.hangUpAccepted(1);
  EXPECT_EQ(notifier.shown.back().body,
            "無通信のため回線を切断しました。\n通信のほとんどなかった時間 2分");
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(ControllerWithCallRules, TheIdleRuleReadsNothingWhileItIsOffOrTheLineNotEstablished) {
  callOn({});
  EXPECT_EQ(secondsToHangUp(200), std::nullopt);
  EXPECT_EQ(counters.reads, 0);

  state.advanced.IdleHangUp = 60;  // as 詳細設定's OK leaves it
  raise(true, false);
  EXPECT_EQ(secondsToHangUp(100), std::nullopt);
  EXPECT_EQ(counters.reads, 0);
  raise(true, true);
  EXPECT_EQ(secondsToHangUp(100), 60u);
}

TEST_F(ControllerWithCallRules, AnInterfaceThatCannotBeReadTurnsTheRuleOffForTheCall) {
  struct Case {
    const char* name;
    bool fromTheStart;
    std::function<void()> fault;
    std::string line;
  };
  const Case cases[] = {
      {"renamed after 30 s", false, [this] { counters.counters.erase("ppp0"); },
       "varnel: ppp0 の通信量を読めないため、この接続では無通信での切断をしません。"},
      {"no interface", true, [this] { remote.interfaces[1] = ""; },
       "varnel: 回線のネットワークインターフェースが分からないため、この接続では無通信での切断を"
       "しません。"},
  };
  for (const Case& c : cases) {
    errors.lines.clear();
    callOn({{"Settings/IdleHangUp", 60}});
    if (c.fromTheStart) c.fault();
    EXPECT_EQ(secondsToHangUp(30), std::nullopt) << c.name;
    c.fault();
    const int reads = counters.reads;
    EXPECT_EQ(secondsToHangUp(300), std::nullopt) << c.name;
    EXPECT_LE(counters.reads, reads + 1) << c.name;  // one failed read, then none
    EXPECT_EQ(errors.lines, std::vector<std::string>{c.line}) << c.name;

    // The next time the line is established, the rule is on again.
    counters.counters["ppp0"] = {0, 0};
    remote.interfaces[1] = "ppp0";
    ruled.onNetDown(clock.now);
    ruled.onNetUp(clock.now);
    EXPECT_EQ(secondsToHangUp(100), 60u) << c.name;
    remote.set({0, 0, 0});  // the line gone, as the next tick sees
    raise(false, false);
    ruled.onTick();
    ruled.onLineDown(clock.now);
  }
}

TEST_F(ControllerWithCallRules, ACallReachingTheCapIsHungUpAfterAWarning) {
  profile.texts["Settings/WarnBefore"] = "30";
  callOn({{"Settings/MaxCallTime", 90}});
  EXPECT_EQ(secondsToHangUp(200, 5000), 90u);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].summary, "まもなく1回の接続時間の上限です");
  EXPECT_EQ(notifier.shown[0].body, "1回の接続時間の上限まで残り約30秒です。");
  notices.hangUpAccepted(1);
  EXPECT_EQ(notifier.shown.back().body,
            "1回の接続時間の上限に達したため回線を切断しました。\n接続時間 90秒（上限 90秒）");
}

// Limit, cap and idle line at the same tick: one hang-up, one notice, the most specific reason.
TEST_F(ControllerWithCallRules, RulesThatMeetInOneTickHangUpOnceAndTellTheMostSpecific) {
  profile.texts["Settings/WarnBefore"] = "0";
  callOn({{"Settings/ObsTime", 1},
          {"Settings/HangUpTime", 60},
          {"Settings/MaxCallTime", 60},
          {"Settings/IdleHangUp", 60}});
  EXPECT_EQ(secondsToHangUp(59), std::nullopt);
  clock.now += 1000;
  ruled.onTick();
  EXPECT_EQ(take(), (Log{"hangUp 1", "refresh"}));
  EXPECT_EQ(state.lastHangUpTick, clock.now);
  notices.hangUpAccepted(1);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].body,
            "無通信のため回線を切断しました。\n通信のほとんどなかった時間 1分");

  // Without the idle line the cap is told; without the cap, the limit.
  const struct {
    std::uint32_t MaxCallTime;
    std::string told;
  } others[] = {
      {60, "1回の接続時間の上限に達したため回線を切断しました。\n接続時間 60秒（上限 60秒）"},
      {0, "接続時間が上限に達したため回線を切断しました。\n使用時間 60秒（上限 60秒）"}};
  for (const auto& o : others) {
    notifier.shown.clear();
    remote.set({0, 0, 0});
    raise(false, false);
    ruled.onTick();
    ruled.onLineDown(clock.now);
    state.meter.TotalTimeP = 0;  // a new period, for the limit to be reached at 60 s again
    ++handle;
    callOn({{"Settings/ObsTime", 1},
            {"Settings/HangUpTime", 60},
            {"Settings/MaxCallTime", o.MaxCallTime}});
    EXPECT_EQ(secondsToHangUp(60, 5000), 60u);
    notices.hangUpAccepted(handle);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].body, o.told);
  }
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// The same controller with a usage history in memory.
class ControllerWithHistory : public Controller {
 protected:
  MemoryHistoryStore historyStore;
  HistoryRecorder recorder{historyStore};
  MonitorController recording{
      state, {clock, store, flags, watcher, line, window, timer, nullptr, &recorder}};

  std::vector<SessionRecord> sessions() const {
    std::vector<SessionRecord> out;
    for (const auto& s : historyStore.sessionRows) out.push_back(s.record);
    return out;
  }
};

TEST_F(ControllerWithHistory, ACallIsRecordedFromItsStampsWhenEachSessionCloses) {
  state.period = {1, 20010501};
  const Tick up = clock.now;
  clock.now += 300;  // handled a little after the watcher saw it
  recording.onLineUp(up);
  recording.onNetUp(up + 100);
  clock.utc += 1000;  // the wall clock set forward meanwhile changes nothing
  clock.now = up + 65'000;
  recording.onNetDown(clock.now);
  EXPECT_EQ(sessions().size(), 1u);
  recording.onLineDown(clock.now);

  const std::int64_t start = 986'860'800'000 - 300;
  EXPECT_EQ(sessions(),
            (std::vector<SessionRecord>{{LineKind::net, start + 100, start + 65'000, 64, 120, 60,
                                         "", LineSource::unknown, SessionEnd::normal},
                                        {LineKind::phone, start, start + 65'000, 65, 180, 180, "",
                                         LineSource::unknown, SessionEnd::normal}}));
  ASSERT_EQ(historyStore.periodRows.size(), 1u);
  EXPECT_EQ(historyStore.periodRows[0].start, 20010401u);
}

// Each session is named as its event names the connection, when it opens: a later change of
// the first connection does not rename it.
TEST_F(ControllerWithHistory, EachSessionKeepsTheNameOfTheConnectionItOpenedOn) {
  MonitorController named{
      state,
      {clock, store, flags, watcher, line, window, timer, nullptr, &recorder, nullptr, &remote}};
  state.period = {1, 20010501};
  remote.names[7] = {"isp", LineSource::pppd};
  remote.names[8] = {"プロバイダA", LineSource::networkManager};
  named.handle({LineEvent::Kind::LineUp, clock.now, 7});
  named.handle({LineEvent::Kind::NetUp, clock.now, 8});
  remote.names.clear();
  named.handle({LineEvent::Kind::NetDown, clock.now + 1000, 0});
  named.handle({LineEvent::Kind::LineDown, clock.now + 1000, 0});

  ASSERT_EQ(sessions().size(), 2u);
  EXPECT_EQ(sessions()[0].connection, "プロバイダA");
  EXPECT_EQ(sessions()[0].source, LineSource::networkManager);
  EXPECT_EQ(sessions()[1].connection, "isp");
  EXPECT_EQ(sessions()[1].source, LineSource::pppd);
}

TEST_F(ControllerWithHistory, ACallCutAtTheLimitIsMarkedAndSoIsItsPeriod) {
  state.period = {1, 20010501};
  state.meter.ObsTime = WatchTarget::phone;
  state.meter.HangUpTime = 600;
  state.meter.TotalTimeP = 500;
  oneLine();
  recording.onLineUp(clock.now);
  raise(true, false);
  clock.now += 100'000;
  recording.onTick();
  raise(false, false);
  recording.onLineDown(clock.now);
  // The next call ends by itself.
  recording.onLineUp(clock.now);
  recording.onLineDown(clock.now + 5000);

  ASSERT_EQ(sessions().size(), 2u);
  EXPECT_EQ(sessions()[0].ended, SessionEnd::limit);
  EXPECT_EQ(sessions()[1].ended, SessionEnd::normal);
  EXPECT_TRUE(historyStore.periodRows.at(0).limitCut);
}

// A call cut at its cap is marked so, and the period is no period the limit cut.
TEST_F(ControllerWithHistory, ACallCutAtItsCapIsMarkedSoAndItsPeriodIsNot) {
  state.period = {1, 20010501};
  state.advanced.MaxCallTime = 60;
  oneLine();
  recording.onLineUp(clock.now);
  raise(true, false);
  clock.now += 60'000;
  recording.onTick();
  EXPECT_EQ(remote.hungUp, std::vector<ConnectionHandle>{1});
  raise(false, false);
  recording.onLineDown(clock.now);

  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].ended, SessionEnd::callCap);
  EXPECT_FALSE(historyStore.periodRows.at(0).limitCut);
}

TEST_F(ControllerWithHistory, TheMonthlyResetClosesThePeriodWithItsFinalTotals) {
  state.period = {1, 20010401};
  state.meter.ObsTime = WatchTarget::net;
  state.meter.HangUpTime = 36000;
  state.meter.TotalTimeP = 900;
  state.meter.TotalTimeI = 420;
  recording.onTick();
  recording.onTick();  // once only

  ASSERT_EQ(historyStore.periodRows.size(), 2u);
  EXPECT_EQ(historyStore.periodRows[0],
            (PeriodRow{1, 20010301, 20010331, 900, 420, 36000, WatchTarget::net, false}));
  EXPECT_EQ(historyStore.periodRows[1].start, 20010401u);
  EXPECT_TRUE(historyStore.periodRows[1].running());
}

TEST_F(ControllerWithHistory, ACallRunningAtTheEndIsClosedAsTheEndSays) {
  for (const SessionEnd ending : {SessionEnd::exit, SessionEnd::signal}) {
    historyStore.sessionRows.clear();
    recording.onLineUp(clock.now);
    recording.onNetUp(clock.now);
    clock.now += 30'000;
    recording.shutDown(ending);
    ASSERT_EQ(sessions().size(), 2u);
    EXPECT_EQ(sessions()[0].ended, ending);
    EXPECT_EQ(sessions()[1].ended, ending);
    EXPECT_EQ(sessions()[1].seconds, 30u);
  }
  // With no call running, the end records nothing.
  historyStore.sessionRows.clear();
  recording.shutDown();
  EXPECT_TRUE(sessions().empty());
}

}  // namespace
}  // namespace varnel
