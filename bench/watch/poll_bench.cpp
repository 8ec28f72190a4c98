// One watcher poll (enumerate, then the first connection's status) on the snapshot backend
// against the same poll made of direct round trips, both on the NetworkManager mock with an
// ethernet and a connected gsm connection.
//
//   watch_poll_bench                      Google Benchmark timings of both
//   watch_poll_bench --count snapshot N   N snapshot polls, for instruction counts with
//   watch_poll_bench --count direct N     callgrind --instr-atstart=no (see callgrind_polls.sh)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "direct_poll.h"
#include "nm_mock.h"
#include "watch/nm_remote_access.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace varnel::bench {
namespace {

// Generous: under callgrind a round trip is much slower than natively.
constexpr int CallTimeoutMs = 5000;

template <class Remote>
bool pollOnce(Remote& remote) {
  const Enumeration e = remote.enumerate();
  return e.rc == 0 && e.count != 0 && remote.status(e.first).connected;
}

struct Rig {
  test::NmMock mock;
  std::unique_ptr<QDBusConnection> bus;
  std::unique_ptr<NmRemoteAccess> snapshot;
  std::unique_ptr<DirectPoll> direct;

  bool start() {
    if (!mock.start() || !mock.addDialUp("1", QStringLiteral("802-3-ethernet"), 2) ||
        !mock.addDialUp("2", QStringLiteral("gsm"), 2)) {
      return false;
    }
    bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(mock.address(), QStringLiteral("bench")));
    snapshot =
        std::make_unique<NmRemoteAccess>(mock.address(), NmOptions{CallTimeoutMs, 3600 * 1000});
    direct = std::make_unique<DirectPoll>(*bus, CallTimeoutMs);
    return test::settle([&] { return pollOnce(*snapshot); }) && pollOnce(*direct);
  }

  ~Rig() {
    snapshot.reset();
    direct.reset();
    bus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
  }
};

template <class Remote>
void benchPoll(benchmark::State& state, Remote& remote) {
  for (auto _ : state) {
    bool up = pollOnce(remote);
    benchmark::DoNotOptimize(up);
  }
}

int countInstructions(Rig& rig, const char* mode, long polls) {
  const bool direct = std::strcmp(mode, "direct") == 0;
  if (!direct && std::strcmp(mode, "snapshot") != 0) return 2;
  int up = 0;
  CALLGRIND_START_INSTRUMENTATION;
  for (long i = 0; i < polls; ++i) up += direct ? pollOnce(*rig.direct) : pollOnce(*rig.snapshot);
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("%s: %d of %ld polls saw the line up\n", mode, up, polls);
  return up == polls ? 0 : 1;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  using namespace varnel::bench;
  QCoreApplication app(argc, argv);
  Rig rig;
  if (!rig.start()) {
    std::fprintf(stderr, "the NetworkManager mock did not come up\n");
    return 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
    return countInstructions(rig, argv[2], std::atol(argv[3]));
  }
  benchmark::RegisterBenchmark("SnapshotPoll",
                               [&](benchmark::State& s) { benchPoll(s, *rig.snapshot); });
  benchmark::RegisterBenchmark("DirectPoll",
                               [&](benchmark::State& s) { benchPoll(s, *rig.direct); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
