// The merged view of two sources, on plain fakes.
#include "watch/merged_remote_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "framework/fake_notifier.h"
#include "watch/connection_watcher.h"
#include "watch/line_control.h"

namespace varnel::test {
namespace {

constexpr ConnectionHandle Other = MergedRemoteAccess::OtherSourceBit;
constexpr std::uint32_t Failed = 1;

// One look: what each source answers, and what the view makes of it.
struct Look {
  Enumeration preferred;
  Enumeration other;
  Enumeration merged;  // a nonzero rc stands for any error
};

void replay(const std::vector<Look>& looks) {
  FakeRemote preferred;
  FakeRemote other;
  MergedRemoteAccess view(preferred, other);
  for (std::size_t i = 0; i < looks.size(); ++i) {
    SCOPED_TRACE("look " + std::to_string(i + 1));
    preferred.set(looks[i].preferred);
    other.set(looks[i].other);
    const Enumeration e = view.enumerate();
    EXPECT_EQ(e.rc != 0, looks[i].merged.rc != 0);
    if (e.rc != 0) continue;
    EXPECT_EQ(e.count, looks[i].merged.count);
    EXPECT_EQ(e.first, looks[i].merged.first);
  }
}

TEST(MergedView, TheFirstStaysFirstWhileItLasts) {
  replay({
      {{0, 0, 0}, {0, 1, 7}, {0, 1, Other | 7}},
      {{0, 1, 3}, {0, 1, 7}, {0, 2, Other | 7}},  // a later link of the preferred source
      {{0, 1, 3}, {0, 2, 9}, {0, 3, 3}},          // 7 ended; 3 has been seen longer than 9
      {{0, 0, 0}, {0, 2, 9}, {0, 2, Other | 9}},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{0, 1, 4}, {0, 1, 8}, {0, 2, 4}},  // both at once: the preferred source's
  });
}

TEST(MergedView, AFailingSourceCountsAsNoneUnlessItHadLinks) {
  replay({
      {{Failed, 0, 0}, {0, 1, 7}, {0, 1, Other | 7}},  // never answered: absent
      {{0, 1, 3}, {0, 1, 7}, {0, 2, Other | 7}},
      {{Failed, 0, 0}, {0, 1, 7}, {Failed, 0, 0}},  // its link may still be there
      {{0, 0, 0}, {0, 1, 7}, {0, 1, Other | 7}},
      {{Failed, 0, 0}, {0, 1, 7}, {0, 1, Other | 7}},
      {{0, 0, 0}, {Failed, 0, 0}, {Failed, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{Failed, 0, 0}, {Failed, 0, 0}, {0, 0, 0}},  // neither has anything to lose
      {{0, 1, Other | 5}, {0, 0, 0}, {0, 0, 0}},    // a handle the view cannot carry
      {{0, 20, 3}, {0, 13, 7}, {0, 33, 3}},         // more than 32 together: all counted
  });
}

// Where the limit goes on when the first link will not hang up: the other source's first, then
// what each source lists after its own, all with the view's handles.
TEST(MergedView, ListsTheOtherLinksAfterTheFirst) {
  FakeRemote preferred;
  FakeRemote other;
  MergedRemoteAccess view(preferred, other);
  other.set({0, 2, 7, 1, {8}});
  ASSERT_EQ(view.enumerate().first, Other | 7);
  preferred.set({0, 2, 3, 1, {4}});
  const Enumeration e = view.enumerate();
  EXPECT_EQ(e.count, 4u);
  EXPECT_EQ(e.first, Other | 7);
  EXPECT_EQ(std::vector<ConnectionHandle>(e.listedNext().begin(), e.listedNext().end()),
            (std::vector<ConnectionHandle>{3, Other | 8, 4}));

  other.set({0, 0, 0});
  const Enumeration alone = view.enumerate();
  EXPECT_EQ(alone.first, 3u);
  EXPECT_EQ(std::vector<ConnectionHandle>(alone.listedNext().begin(), alone.listedNext().end()),
            (std::vector<ConnectionHandle>{4}));
}

// More links than the mark are still watched and cut, and told of once each time they pass it.
TEST(MergedView, FortyLinksAreWatchedCutAndToldOnce) {
  FakeRemote preferred;
  FakeRemote other;
  MergedRemoteAccess view(preferred, other);
  FakeErrorLog log;
  view.setErrorLog(&log);
  preferred.set({0, 20, 3});
  other.set({0, 20, 7});
  preferred.setStatus(3, {0, true});

  WatcherRig rig;
  ConnectionWatcher watcher(view, rig.flags, rig.poster, rig.clock, rig.box);
  watcher.pollOnce();
  EXPECT_EQ(rig.poster.kinds(),
            (std::vector<LineEvent::Kind>{LineEvent::Kind::LineUp, LineEvent::Kind::NetUp}));
  Tick lastHangUp = 0;
  LineControl line(view, rig.clock, lastHangUp);
  EXPECT_EQ(line.hangUp(), ConnectionHandle{3});
  EXPECT_EQ(preferred.hungUp, std::vector<ConnectionHandle>{3});
  EXPECT_EQ(log.lines, std::vector<std::string>{"varnel: ダイヤルアップ接続が40件あり、32件を超えて"
                                                "います。上限では分かる接続から切断します。"});

  preferred.set({0, 12, 3});  // exactly 32: under the mark again
  view.enumerate();
  preferred.set({0, 13, 3});
  view.enumerate();
  view.enumerate();
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines.back().find("33件"), std::string::npos);
}

class Refusals final : public HangUpListener {
 public:
  void hangUpRefused(ConnectionHandle handle, const std::string& reason) override {
    heard.emplace_back(handle, reason);
  }
  void hangUpAccepted(ConnectionHandle handle) override { heard.emplace_back(handle, "accepted"); }
  void connectRefused(const std::string& reason) override { heard.emplace_back(0, reason); }
  void nothingToDial() override { heard.emplace_back(0, "nothing to dial"); }
  std::vector<std::pair<ConnectionHandle, std::string>> heard;
};

// The watcher sleeps until told, or as long as the sources that cannot tell allow; with no timed
// look only when each source tells of every change or will tell when a look is due.
TEST(MergedView, IsPolledAsOftenAsItsSourcesThatCannotTell) {
  struct Case {
    bool preferredTells;
    std::uint32_t preferredMs;
    bool otherTells;
    std::uint32_t otherMs;
    bool tells;
    std::uint32_t ms;
  };
  for (const Case& c : std::vector<Case>{
           {true, 1, false, 10000, false, 10000},  // the telling source's interval is not asked
           {false, 200, false, 10000, false, 200},
           {true, 1, true, 1, true, NoTimedLook},
           {true, 1, false, NoTimedLook, false, NoTimedLook},
           {false, NoTimedLook, true, 1, false, NoTimedLook},
           {false, 200, false, NoTimedLook, false, 200},
           {false, NoTimedLook, false, 10000, false, 10000},
       }) {
    FakeRemote preferred;
    FakeRemote other;
    preferred.tells = c.preferredTells;
    preferred.intervalMs = c.preferredMs;
    other.tells = c.otherTells;
    other.intervalMs = c.otherMs;
    MergedRemoteAccess view(preferred, other);
    EXPECT_EQ(view.setChangeListener(nullptr), c.tells);
    EXPECT_EQ(view.pollIntervalMs(), c.ms);
  }
}

TEST(MergedView, HandlesAndRefusalsReachTheirSource) {
  FakeRemote preferred;
  FakeRemote other;
  Refusals refusals;
  {
    MergedRemoteAccess view(preferred, other);
    view.setHangUpListener(&refusals);
    preferred.setStatus(7, {0, true});
    other.setStatus(7, {0, false});
    EXPECT_TRUE(view.status(7).connected);
    EXPECT_FALSE(view.status(Other | 7).connected);
    preferred.names[7] = {"isp", LineSource::networkManager};
    other.names[7] = {"provider", LineSource::pppd};
    EXPECT_EQ(view.nameOf(7).name, "isp");
    EXPECT_EQ(view.nameOf(Other | 7).name, "provider");
    EXPECT_EQ(view.nameOf(Other | 7).source, LineSource::pppd);
    preferred.interfaces[7] = "wwan0";
    other.interfaces[7] = "ppp0";
    other.interfaces[8] = std::nullopt;
    EXPECT_EQ(view.interfaceOf(7), "wwan0");
    EXPECT_EQ(view.interfaceOf(Other | 7), "ppp0");
    EXPECT_EQ(view.interfaceOf(Other | 8), std::nullopt);
    view.hangUp(Other | 7);
    view.hangUp(5);
    EXPECT_EQ(other.hungUp, std::vector<ConnectionHandle>{7});
    EXPECT_EQ(preferred.hungUp, std::vector<ConnectionHandle>{5});

    ASSERT_NE(other.listener, nullptr);
    other.listener->hangUpRefused(7, "Operation not permitted");
    preferred.listener->hangUpRefused(5, "denied");
    other.listener->hangUpAccepted(8);
    preferred.listener->hangUpAccepted(8);
    other.listener->connectRefused("pon: not found");
    EXPECT_EQ(refusals.heard, (std::vector<std::pair<ConnectionHandle, std::string>>{
                                  {Other | 7, "Operation not permitted"},
                                  {5, "denied"},
                                  {Other | 8, "accepted"},
                                  {8, "accepted"},
                                  {0, "pon: not found"}}));
  }
  EXPECT_EQ(preferred.listener, nullptr);  // the view is gone: nothing points at it
  EXPECT_EQ(other.listener, nullptr);
}

// One click, one attempt: the other source is asked only once the preferred one has answered
// that it has nothing to dial, and never while a link exists.
TEST(MergedView, ConnectAsksTheOtherSourceOnlyWhenThePreferredHasNothingToDial) {
  FakeRemote preferred;
  FakeRemote other;
  Refusals heard;
  MergedRemoteAccess view(preferred, other);
  view.setHangUpListener(&heard);
  preferred.set({0, 0, 0});
  other.set({0, 0, 0});
  const auto requests = [&] { return std::pair{preferred.connectRequests, other.connectRequests}; };

  view.attemptConnect();  // the preferred source dials
  EXPECT_EQ(requests(), std::pair(1, 0));
  view.attemptConnect();
  preferred.listener->connectRefused("denied");  // refused: not another's to dial either
  preferred.listener->nothingToDial();           // an answer nobody waits for
  EXPECT_EQ(requests(), std::pair(2, 0));

  view.attemptConnect();
  preferred.listener->nothingToDial();
  EXPECT_EQ(requests(), std::pair(3, 1));
  preferred.listener->nothingToDial();  // said twice: still one attempt
  EXPECT_EQ(requests(), std::pair(3, 1));
  other.listener->nothingToDial();
  EXPECT_EQ(heard.heard, (std::vector<std::pair<ConnectionHandle, std::string>>{
                             {0, "denied"}, {0, "nothing to dial"}}));

  other.set({0, 1, 7});  // dialling
  view.attemptConnect();
  EXPECT_EQ(requests(), std::pair(3, 1));
}

}  // namespace
}  // namespace varnel::test
