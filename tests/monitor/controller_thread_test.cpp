// The controller with the real watcher thread: the test's thread plays the monitor's, handling
// the posted notifications in order and ticking between them.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "monitor/monitor_controller.h"
#include "monitor_fakes.h"
#include "store/fake_profile.h"
#include "watch/connection_watcher.h"
#include "watch/fakes.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;

class ControllerWithWatcher : public testing::Test {
 protected:
  // Handles every notification posted so far that is not handled yet; waits for `count` in all.
  bool handleUpTo(std::size_t count) {
    if (!lookUntil(poster, clock, count)) return false;
    std::lock_guard lock(poster.m_);
    for (; handled < poster.posts.size(); ++handled) controller.handle(poster.posts[handled].event);
    return true;
  }

  // The watcher posts before it changes a flag, so a handled notification may be ahead of it.
  bool flagsBecome(std::uint32_t lineUp, std::uint32_t netUp) {
    for (int i = 0; i < 500; ++i) {
      if (flags.lineUp == lineUp && flags.netUp == netUp) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Takes `writeMs` of the clock for every write, as a large profile on a slow disk does.
  class SlowProfile final : public Profile {
   public:
    SlowProfile(Profile& inner, FakeClock& clock) : inner_(inner), clock_(clock) {}
    std::uint32_t readInt(std::string_view section, std::string_view key,
                          std::uint32_t fallback) override {
      return inner_.readInt(section, key, fallback);
    }
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view fallback) override {
      return inner_.readText(section, key, fallback);
    }
    void write(std::span<const ProfileValue> values) override {
      inner_.write(values);
      clock_.now += writeMs;
    }
    std::uint32_t writeMs = 0;

   private:
    Profile& inner_;
    FakeClock& clock_;
  };

  Log log;
  FakeClock clock;
  FakeProfile profile;
  SlowProfile slowProfile{profile, clock};
  SettingsStore store{slowProfile};
  FakeRemote remote;
  FakeMessageBox box;
  ConnectionFlags flags;
  RecordingPoster poster{flags};
  ConnectionWatcher watcher{remote, flags, poster, clock, box};
  MonitorState state;
  LineControl line{remote, clock, state.lastHangUpTick};
  FakeWindow window{log};
  FakeTimer timer{log};
  MonitorController controller{state, {clock, store, flags, watcher, line, window, timer}};
  std::size_t handled = 0;
};

TEST_F(ControllerWithWatcher, TimesACallThatTheWatcherReports) {
  clock.now = 10000;
  remote.setStatus(3, {0, true});
  remote.set({0, 1, 3});
  controller.startUp();
  ASSERT_TRUE(handleUpTo(2));  // line up, net up
  ASSERT_TRUE(flagsBecome(1, 1));
  EXPECT_EQ(state.texts.netStatusText, "接続中");

  clock.now += 61000;
  controller.onTick();
  EXPECT_EQ(state.texts.phoneTimeText, "61秒");
  EXPECT_EQ(state.texts.netTimeText, "61秒");

  remote.set({0, 0, 0});
  ASSERT_TRUE(handleUpTo(4));  // net down, line down
  controller.shutDown();

  EXPECT_FALSE(watcher.hasThread());
  EXPECT_EQ(profile.ints["Data/TotalTimeI"], 120u);
  EXPECT_EQ(profile.ints["Data/TotalTimeP"], 180u);
  EXPECT_EQ(state.texts.phoneStatusText, "未接続");
  EXPECT_EQ(state.texts.netStatusText, "------");
}

// The net session's write takes the monitor's thread 1.1 s before it gets to the line-down
// event; the phone session still ends where the watcher saw the line go.
TEST_F(ControllerWithWatcher, SlowWritesAddNothingToTheCall) {
  profile.ints["Settings/AdvTimeP"] = 1;
  profile.ints["Settings/AdvTimeI"] = 1;
  slowProfile.writeMs = 1100;
  clock.now = 10000;
  remote.setStatus(3, {0, true});
  remote.set({0, 1, 3});
  controller.startUp();
  ASSERT_TRUE(handleUpTo(2));  // line up, net up
  clock.now += 1000;
  remote.set({0, 0, 0});
  ASSERT_TRUE(handleUpTo(4));  // net down, line down
  controller.shutDown();

  EXPECT_EQ(profile.ints["Data/TotalTimeI"], 1u);
  EXPECT_EQ(profile.ints["Data/TotalTimeP"], 1u);
}

TEST_F(ControllerWithWatcher, LimitHangsUpWhatTheWatcherSees) {
  profile.ints["Settings/ObsTime"] = WatchTarget::phone;
  profile.ints["Settings/HangUpTime"] = 0;
  remote.setStatus(9, {0, false});
  remote.set({0, 1, 9});
  controller.startUp();
  ASSERT_TRUE(handleUpTo(1));
  ASSERT_TRUE(flagsBecome(1, 0));
  controller.onTick();
  controller.shutDown();
  std::lock_guard lock(remote.m_);
  EXPECT_EQ(remote.hungUp, (std::vector<ConnectionHandle>{9}));
}

}  // namespace
}  // namespace varnel::test
