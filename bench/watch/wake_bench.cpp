// How soon the watcher notices a state change of a dial-up line after the NetworkManager mock
// announces it: the mock raises the state, the backend hears the signal, the woken watcher posts.
//
//   watch_wake_bench [ROUNDS]
//
// Prints the median and the longest of the time from the return of the mock's call (its signal
// is sent before the call returns, so this is a lower bound) and from its start (an upper bound,
// with the mock's own round trip in it) to the watcher's post.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/clock.h"
#include "framework/fake_message_box.h"
#include "nm_mock.h"
#include "wait.h"
#include "watch/connection_watcher.h"
#include "watch/nm_remote_access.h"

namespace varnel::bench {
namespace {

using Steady = std::chrono::steady_clock;

class TimingPoster final : public LineEventPoster {
 public:
  void post(LineEvent) override {
    std::lock_guard lock(m_);
    times.push_back(Steady::now());
  }
  std::size_t count() {
    std::lock_guard lock(m_);
    return times.size();
  }
  Steady::time_point last() {
    std::lock_guard lock(m_);
    return times.back();
  }

 private:
  std::mutex m_;
  std::vector<Steady::time_point> times;
};

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-44s median %6.2f ms, longest %6.2f ms\n", what, v[v.size() / 2], v.back());
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  using namespace varnel;
  using namespace varnel::bench;
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;

  test::NmMock mock;
  if (!mock.start() || !mock.addDialUp("1", "gsm", 1)) return 1;
  NmRemoteAccess remote(mock.address());
  ConnectionFlags flags;
  TimingPoster poster;
  SystemClock clock;
  FakeMessageBox box;
  ConnectionWatcher watcher(remote, flags, poster, clock, box);
  watcher.startWatcher();
  if (!test::waitUntil([&] { return poster.count() == 1; })) return 1;  // line up

  std::vector<double> fromReturn, fromStart;
  for (int i = 0; i < rounds; ++i) {
    const std::size_t before = poster.count();
    const auto start = Steady::now();
    if (!mock.setState("1", i % 2 == 0 ? 2u : 1u)) return 1;  // net up, net down
    const auto returned = Steady::now();
    while (poster.count() == before) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    fromReturn.push_back(ms(poster.last() - returned));
    fromStart.push_back(ms(poster.last() - start));
  }
  std::printf("%d state changes noticed by the woken watcher:\n", rounds);
  report("from the mock's return to the post", fromReturn);
  report("from the mock's call to the post", fromStart);
  watcher.stopWatcher();
  return 0;
}
