#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "fakes.h"
#include "watch/connection_watcher.h"

namespace varnel {
namespace {

using test::FakeClock;
using test::FakeRemote;
using test::RecordingPoster;
using test::WatcherRig;
using namespace std::chrono_literals;
using N = LineEvent::Kind;

class CountingStarter final : public ThreadStarter {
 public:
  bool start(std::thread& thread, std::function<void()> body) override {
    ++starts;
    return real.start(thread, std::move(body));
  }
  StdThreadStarter real;
  int starts = 0;
};

// How a backend says that the watcher needs no clock: it tells of every change, as the
// NetworkManager backend does, or it is polled but needs no timed look for now, as the pppd
// backend while no pppd can run.
enum class Telling { EveryChange, NoTimedLook };

std::ostream& operator<<(std::ostream& os, Telling t) {
  return os << (t == Telling::EveryChange ? "EveryChange" : "NoTimedLook");
}

// A FakeRemote that tells of its changes.
class TellingRemote final : public RemoteAccess {
 public:
  explicit TellingRemote(Telling telling) : telling_(telling) {}
  Enumeration enumerate() override { return inner.enumerate(); }
  ConnectionStatus status(ConnectionHandle handle) override { return inner.status(handle); }
  void hangUp(ConnectionHandle handle) override { inner.hangUp(handle); }
  void attemptConnect() override { inner.attemptConnect(); }
  bool setChangeListener(ChangeListener* l) override {
    listener = l;
    return telling_ == Telling::EveryChange;
  }
  std::uint32_t pollIntervalMs() override {
    return telling_ == Telling::EveryChange ? WatchIntervalMs : NoTimedLook;
  }
  void change(Enumeration e) {
    inner.set(e);
    listener->remoteChanged();
  }

  FakeRemote inner;
  ChangeListener* listener = nullptr;

 private:
  Telling telling_;
};

class WatcherTold : public testing::TestWithParam<Telling> {};

TEST_P(WatcherTold, PollsOnTheBackendsChangesAlone) {
  WatcherRig rig;
  TellingRemote remote(GetParam());
  remote.inner.set({0, 0, 0});
  remote.inner.setStatus(5, {0, true});
  {
    ConnectionWatcher watcher(remote, rig.flags, rig.poster, rig.clock, rig.box);
    ASSERT_NE(remote.listener, nullptr);
    watcher.startWatcher();
    const auto polled = [&](int n) {
      for (int i = 0; i < 1000 && remote.inner.enumerationCount() < n; ++i) {
        std::this_thread::sleep_for(10ms);
      }
      return remote.inner.enumerationCount() >= n;
    };
    ASSERT_TRUE(polled(1));

    remote.change({0, 1, 5});
    ASSERT_TRUE(rig.poster.waitFor(2, 10s));
    remote.change({0, 0, 0});
    ASSERT_TRUE(rig.poster.waitFor(4, 10s));
    watcher.stopWatcher();  // wakes it at once
    EXPECT_FALSE(watcher.hasThread());
  }
  EXPECT_EQ(remote.listener, nullptr);  // a watcher gone is never told again
  EXPECT_EQ(rig.poster.kinds(),
            (std::vector<N>{N::LineUp, N::NetUp, N::NetDown, N::LineDown}));
  // One look at the start and one for each change; the clock timed none.
  EXPECT_EQ(remote.inner.enumerationCount(), 3);
  EXPECT_TRUE(rig.clock.waits.empty());
}

INSTANTIATE_TEST_SUITE_P(Both, WatcherTold,
                         testing::Values(Telling::EveryChange, Telling::NoTimedLook),
                         testing::PrintToStringParamName());

TEST(WatcherThread, PostsTransitionsInOrderAndStopsForGood) {
  WatcherRig rig;
  FakeRemote remote;
  CountingStarter starter;
  ConnectionWatcher watcher(remote, rig.flags, rig.poster, rig.clock, rig.box, starter);
  remote.set({0, 1, 5});
  remote.setStatus(5, {0, true});
  const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));

  watcher.startWatcher();
  watcher.startWatcher();  // a recorded thread makes this do nothing
  EXPECT_EQ(starter.starts, 1);
  EXPECT_TRUE(watcher.watcherRunning());
  ASSERT_TRUE(rig.poster.waitFor(2, 10s));
  remote.set({0, 0, 0});
  ASSERT_TRUE(rig.lookUntil(4));

  watcher.stopWatcher();

  EXPECT_EQ(rig.poster.kinds(),
            (std::vector<N>{N::LineUp, N::NetUp, N::NetDown, N::LineDown}));
  EXPECT_EQ(rig.clock.sleeps, std::vector<std::uint32_t>{600});
  EXPECT_EQ(rig.clock.waits.front(), WatchIntervalMs);  // the backend's interval, on the clock
  EXPECT_FALSE(watcher.watcherRunning());
  EXPECT_FALSE(watcher.hasThread());
  EXPECT_EQ(rig.flags.lineUp, 0u);
  EXPECT_EQ(rig.flags.netUp, 0u);
  // The watcher runs at the lowest priority; the thread that started it keeps its own.
  EXPECT_EQ(remote.niceOfCaller, 19);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
}

// A service call that does not return until the test lets it.
class BlockingRemote final : public RemoteAccess {
 public:
  Enumeration enumerate() override {
    std::unique_lock lock(m_);
    ++calls_;
    inCall_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return released_; });
    inCall_ = false;
    return {0, 0, 0};
  }
  ConnectionStatus status(ConnectionHandle) override { return {1, false}; }
  void hangUp(ConnectionHandle) override {}
  void attemptConnect() override {}

  bool waitUntilInCall() {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, 10s, [this] { return inCall_; });
  }
  void release() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }
  bool inCall() {
    std::lock_guard lock(m_);
    return inCall_;
  }
  int calls() {
    std::lock_guard lock(m_);
    return calls_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool inCall_ = false;
  bool released_ = false;
  int calls_ = 0;
};

enum class Ending { StopWatcher, Destructor };

std::ostream& operator<<(std::ostream& os, Ending e) {
  return os << (e == Ending::StopWatcher ? "StopWatcher" : "Destructor");
}

class WatcherEnding : public testing::TestWithParam<Ending> {};

// The call under way ends later than the stop is asked for; whatever the stop does, it must not
// return while the watcher is still inside the service, whose object may be freed next.
TEST_P(WatcherEnding, WaitsForTheCallUnderWayAndPollsNoMore) {
  WatcherRig rig;
  auto remote = std::make_unique<BlockingRemote>();
  auto watcher =
      std::make_unique<ConnectionWatcher>(*remote, rig.flags, rig.poster, rig.clock, rig.box);
  watcher->startWatcher();
  ASSERT_TRUE(remote->waitUntilInCall());

  std::thread releaser([&remote] {
    std::this_thread::sleep_for(100ms);
    remote->release();
  });
  if (GetParam() == Ending::StopWatcher) {
    watcher->stopWatcher();
    EXPECT_FALSE(watcher->hasThread());
  } else {
    watcher.reset();
  }
  EXPECT_FALSE(remote->inCall());
  EXPECT_EQ(remote->calls(), 1);
  releaser.join();
  watcher.reset();
  remote.reset();
}

INSTANTIATE_TEST_SUITE_P(Both, WatcherEnding,
                         testing::Values(Ending::StopWatcher, Ending::Destructor),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace varnel
