// The notices beside the tick, on plain fakes: what is told, and that it is told once.
#include "monitor/limit_notices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/fake_notifier.h"

namespace varnel {
namespace {

// Enumerates whatever the test sets; nothing else is asked of it here.
class ListedRemote final : public RemoteAccess {
 public:
  Enumeration enumerate() override { return listed; }
  ConnectionStatus status(ConnectionHandle) override { return {}; }
  void hangUp(ConnectionHandle) override {}
  void attemptConnect() override {}
  Enumeration listed{0, 0, 0};  // the line drops at once, unless a test keeps it
};

constexpr Tick kStart = 100000;

class Notices : public testing::Test {
 protected:
  Notices() {
    state.FmtTime = TimeFormat::minutes;
    state.meter.ObsTime = WatchTarget::net;
    state.meter.HangUpTime = 1000;
    state.meter.openSession(LineKind::phone, kStart);
    state.meter.openSession(LineKind::net, kStart);
  }

  // A tick `ms` after the session opened, with both lines up.
  void tick(std::uint32_t ms, std::optional<ConnectionHandle> cutOff = std::nullopt,
            bool periodBegun = false) {
    notices.afterTick(state, kStart + ms, true, true, periodBegun, cutOff,
                      cutOff ? CutReason::limit : CutReason::none);
  }

  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const Notice& n : notifier.shown) out.push_back(n.body);
    return out;
  }

  MonitorState state;
  ListedRemote remote;
  FakeNotifier notifier;
  FakeErrorLog log;
  LimitNotices notices{remote, notifier, log};
};

TEST_F(Notices, WarnsAtEachThresholdRoughlyAndAgainInANewPeriod) {
  tick(399000);
  tick(400000);
  tick(401000);
  tick(939000);
  tick(940000);
  tick(975000);
  EXPECT_EQ(bodies(), (std::vector<std::string>{"接続時間の上限まで残り約10分です。",
                                                "接続時間の上限まで残り約1分です。"}));
  EXPECT_EQ(notifier.shown.front().summary, "まもなく上限です");

  notifier.shown.clear();
  state.meter.TotalTimeI = 0;
  tick(976000, std::nullopt, true);
  EXPECT_EQ(bodies(), (std::vector<std::string>{"接続時間の上限まで残り約24秒です。"}));
}

TEST_F(Notices, StoredThresholdsReplaceTheDefault) {
  state.advanced.WarnBefore = "2";
  tick(400000);
  tick(998000);
  EXPECT_EQ(bodies(), (std::vector<std::string>{"接続時間の上限まで残り約2秒です。"}));
  state.advanced.WarnBefore = "0";
  tick(999000, std::nullopt, true);
  EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST_F(Notices, CutOffIsToldOncePerConnectionWithTotalAndLimitInTheDisplayFormat) {
  state.meter.TotalTimeI = 20;
  tick(980000);  // 1000 s: the limit
  notifier.shown.clear();
  tick(980000, 7);
  tick(981000, 7);
  tick(982000, 7);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0], (Notice{"回線を切断しました",
                                       "接続時間が上限に達したため回線を切断しました。\n"
                                       "使用時間 16分 40秒（上限 16分 40秒）"}));

  tick(990000);  // a tick without a hang-up request tells nothing
  tick(995000, 8);
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[1].body,
            "接続時間が上限に達したため回線を切断しました。\n使用時間 16分 55秒（上限 16分 40秒）");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Notices, CutOffInAFormatTheDisplayLeavesBlankIsInSeconds) {
  state.FmtTime = 3;
  state.meter.TotalTimeI = 1000;
  state.meter.netSessionOpen = false;
  tick(0, 7);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].body,
            "接続時間が上限に達したため回線を切断しました。\n使用時間 1000秒（上限 1000秒）");
}

TEST_F(Notices, RefusalFromTheServiceIsToldOncePerConnectionAndLogged) {
  notices.hangUpRefused(7, "Not authorized");
  notices.hangUpRefused(7, "Not authorized");
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(
      notifier.shown[0],
      (Notice{"回線を切断できません",
              "回線の切断を要求しましたが、受け付けられませんでした。\n理由: Not authorized"}));
  EXPECT_EQ(
      log.lines,
      (std::vector<std::string>{"varnel: 回線の切断が受け付けられませんでした: Not authorized"}));

  notices.hangUpRefused(8, "%1 <b>");  // the service's words go in as they are
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[1].body,
            "回線の切断を要求しましたが、受け付けられませんでした。\n理由: %1 <b>");
}

// The cut-off is told once the hang-up takes, never before the service has answered: a refused
// one is told as a refusal alone.
TEST_F(Notices, CutOffWaitsForTheHangUpToTake) {
  remote.listed = {0, 1, 7};
  state.meter.TotalTimeI = 1000;
  state.meter.netSessionOpen = false;
  tick(0, 7);
  tick(1000, 7);
  EXPECT_TRUE(notifier.shown.empty());
  notices.hangUpRefused(7, "Not authorized");
  tick(2000, 7);  // asked again at the next tick, and refused again
  notices.hangUpRefused(7, "Not authorized");
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].summary, "回線を切断できません");

  notifier.shown.clear();
  remote.listed = {0, 1, 8};
  tick(3000, 8);
  notices.hangUpAccepted(9);  // another connection's answer
  EXPECT_TRUE(notifier.shown.empty());
  notices.hangUpAccepted(8);
  tick(4000, 8);  // still listed while it goes down: told once all the same
  notices.hangUpAccepted(8);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0], (Notice{"回線を切断しました",
                                       "接続時間が上限に達したため回線を切断しました。\n"
                                       "使用時間 16分 40秒（上限 16分 40秒）"}));
  EXPECT_EQ(log.lines.size(), 1u);  // the refusal's
}

TEST_F(Notices, ARefusedConnectIsToldAndLoggedEachTime) {
  notices.connectRefused("Not authorized to control networking.");
  notices.connectRefused("Not authorized to control networking.");
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[0], (Notice{"回線に接続できません",
                                       "回線への接続を要求しましたが、受け付けられませんでした。\n"
                                       "理由: Not authorized to control networking."}));
  EXPECT_EQ(log.lines, (std::vector<std::string>(2,
                                                 "varnel: 回線への接続が受け付けられませんでした: "
                                                 "Not authorized to control networking.")));
}

TEST_F(Notices, ConnectionStillFirstAfterTheRequestIsToldOnce) {
  remote.listed = {0, 1, 7};
  state.meter.TotalTimeI = 1000;
  state.meter.netSessionOpen = false;
  // Hung up at every tick from 0 s: the watch counts from the first request.
  for (std::uint32_t s = 0; s <= 9; ++s) tick(s * 1000 + 999, 7);
  EXPECT_TRUE(notifier.shown.empty());  // not cut, so no cut-off either
  tick(10999, 7);
  tick(11999, 7);
  tick(40000, 7);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].body,
            "回線の切断を要求しましたが、受け付けられませんでした。\n"
            "理由: 切断を要求してから10秒たっても回線がつながったままです。");
  EXPECT_EQ(log.lines.size(), 1u);
  // The service's own refusal of the same call comes too late to be told again.
  notices.hangUpRefused(7, "Not authorized");
  EXPECT_EQ(notifier.shown.size(), 1u);
}

// The limit may have moved on to a link after the first: it is watched where it is listed, and
// the next hang-up passes over it once it is told.
TEST_F(Notices, ALinkAfterTheFirstStillThereAfterTheRequestIsToldAndPassedOver) {
  remote.listed = {0, 2, 6, 1, {7}};
  state.meter.TotalTimeI = 1000;
  state.meter.netSessionOpen = false;
  tick(0, 7);
  EXPECT_TRUE(notifier.shown.empty());  // not cut while it is listed
  tick(10000, 7);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].summary, "回線を切断できません");
  EXPECT_EQ(std::vector<ConnectionHandle>(notices.untaken().begin(), notices.untaken().end()),
            std::vector<ConnectionHandle>{7});
}

TEST_F(Notices, ConnectionThatGoesOrAListThatCannotBeReadIsNoRefusal) {
  remote.listed = {0, 1, 7};
  state.meter.TotalTimeI = 1000;
  state.meter.netSessionOpen = false;
  tick(0, 7);
  notifier.shown.clear();

  remote.listed = {1, 0, 0};  // no answer: not known either way
  tick(10000);
  EXPECT_TRUE(notifier.shown.empty());
  remote.listed = {0, 1, 7};
  tick(11000);
  EXPECT_EQ(notifier.shown.size(), 1u);  // still the first: refused

  notifier.shown.clear();
  remote.listed = {0, 1, 9};
  tick(12000, 9);
  remote.listed = {0, 0, 0};  // gone
  tick(13000);
  remote.listed = {0, 1, 9};  // the same handle again would be a new request's business
  tick(30000);
  remote.listed = {0, 1, 10};  // another connection took its place
  tick(31000, 10);
  tick(40000);
  remote.listed = {0, 0, 0};
  tick(41000);
  EXPECT_EQ(notifier.shown.size(), 2u);  // the cut-offs of 9 and 10, no refusal of 9
  EXPECT_EQ(notifier.shown[0].summary, "回線を切断しました");
  EXPECT_EQ(notifier.shown[1].summary, "回線を切断しました");
}

}  // namespace
}  // namespace varnel
