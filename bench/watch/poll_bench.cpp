// One watcher poll (enumerate, then the first connection's status) on the snapshot backend
// against the same poll made of direct round trips, both on the NetworkManager mock with an
// ethernet and a connected gsm connection; and the poll with the pppd source on: the program's
// merged view of the snapshot and the pppd backend on this machine's own /proc, /run and /sys
// (no pppd runs here), and the pppd backend alone on a fake tree of 200 processes with one
// connected pppd link.
//
//   watch_poll_bench                      Google Benchmark timings of all four
//   watch_poll_bench --count MODE N       N polls of MODE (snapshot, direct, merged, pppd), for
//                                         instruction counts with callgrind --instr-atstart=no
//                                         (see callgrind_polls.sh)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "direct_poll.h"
#include "nm_mock.h"
#include "pppd_fake_root.h"
#include "wait.h"
#include "watch/merged_remote_access.h"
#include "watch/nm_remote_access.h"
#include "watch/pppd_remote_access.h"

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
  std::unique_ptr<PppdRemoteAccess> pppd;
  std::unique_ptr<MergedRemoteAccess> merged;
  test::PppdFakeRoot tree;
  std::unique_ptr<PppdRemoteAccess> pppdTree;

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
    pppd = std::make_unique<PppdRemoteAccess>();
    merged = std::make_unique<MergedRemoteAccess>(*snapshot, *pppd);
    tree.keepLog(false);
    for (pid_t pid = 1; pid <= 200; ++pid) {
      tree.addProcess(pid * 7, "kworker/u32:1", static_cast<std::uint64_t>(pid));
    }
    tree.addProcess(4100, "pppd", 90000);
    tree.writePidFile("ppp0", 4100);
    tree.setInterface("ppp0", test::InterfaceUpFlags);
    tree.setInterface("eth0", "0x1003\n");
    pppdTree = std::make_unique<PppdRemoteAccess>(tree.options());
    return test::waitUntil([&] { return pollOnce(*snapshot); }) && pollOnce(*direct) &&
           pollOnce(*merged) && pollOnce(*pppdTree);
  }

  ~Rig() {
    merged.reset();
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

template <class Remote>
long countPolls(Remote& remote, long polls) {
  long up = 0;
  CALLGRIND_START_INSTRUMENTATION;
  for (long i = 0; i < polls; ++i) up += pollOnce(remote);
  CALLGRIND_STOP_INSTRUMENTATION;
  return up;
}

int countInstructions(Rig& rig, const char* mode, long polls) {
  long up = 0;
  if (std::strcmp(mode, "snapshot") == 0) {
    up = countPolls(*rig.snapshot, polls);
  } else if (std::strcmp(mode, "direct") == 0) {
    up = countPolls(*rig.direct, polls);
  } else if (std::strcmp(mode, "merged") == 0) {
    up = countPolls(*rig.merged, polls);
  } else if (std::strcmp(mode, "pppd") == 0) {
    up = countPolls(*rig.pppdTree, polls);
  } else {
    return 2;
  }
  std::printf("%s: %ld of %ld polls saw the line up\n", mode, up, polls);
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
  benchmark::RegisterBenchmark("MergedPollOnThisMachine",
                               [&](benchmark::State& s) { benchPoll(s, *rig.merged); });
  benchmark::RegisterBenchmark("PppdPollOnFakeTree",
                               [&](benchmark::State& s) { benchPoll(s, *rig.pppdTree); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
