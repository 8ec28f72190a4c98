// How soon the watcher notices a plain pppd link, with the pppd watch and on the slow clock where
// there is none: a stand-in pppd run from a temporary program directory (so it has pppd's name,
// and, run by root, pppd's effective uid), with and without the lock file pppd makes as it
// starts; its interface coming up (the pid file and the flags, in temporary run and sys trees);
// and, after a hang-up, how soon it has ended and the watcher has seen it go.
//
//   watch_pppd_notice_bench STAND_IN [ROUNDS]
//
// Run as root, best in a PID namespace of its own (idle_bench.sh does both), so that the
// machine's other processes neither slow the looks nor take the stand-in's PIDs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/clock.h"
#include "framework/fake_message_box.h"
#include "watch/connection_watcher.h"
#include "watch/pppd_remote_access.h"
#include "watch/pppd_watch.h"

extern char** environ;

namespace varnel::bench {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

class TimingPoster final : public LineEventPoster {
 public:
  void post(LineEvent) override {
    std::lock_guard lock(m_);
    times_.push_back(Steady::now());
  }
  std::size_t count() {
    std::lock_guard lock(m_);
    return times_.size();
  }
  Steady::time_point last() {
    std::lock_guard lock(m_);
    return times_.back();
  }

 private:
  std::mutex m_;
  std::vector<Steady::time_point> times_;
};

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the event loop, where the watch's news arrives, until `count` posts have come; false after
// 5 s.
bool waitForPosts(TimingPoster& poster, std::size_t count) {
  const auto deadline = Steady::now() + std::chrono::seconds(5);
  while (poster.count() < count) {
    if (Steady::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

struct Delays {
  std::vector<double> noticed, connected, ended, seenGone;
};

void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-40s median %7.2f ms, longest %7.2f ms\n", what, v[v.size() / 2], v.back());
}

// One mode: `watched` gives the backend the pppd watch, `lock` has the stand-in make its lock
// file at its start.
bool measure(const std::string& standIn, bool watched, bool lock, int rounds, Delays& d) {
  QTemporaryDir root;
  const fs::path t = root.path().toStdString();
  fs::create_directories(t / "sbin");
  fs::create_directories(t / "run/lock");
  fs::create_directories(t / "sys/class/net");
  const fs::path program = t / "sbin/pppd";
  fs::copy_file(standIn, program);

  PppdOptions o;
  o.runRoot = (t / "run").string();
  o.sysRoot = (t / "sys").string();
  o.etcRoot = (t / "etc").string();
  o.programs = {program.string()};
  if (watched) o.watch = std::make_unique<SystemPppdWatch>();
  PppdRemoteAccess pppd(std::move(o));
  ConnectionFlags flags;
  TimingPoster poster;
  SystemClock clock;
  FakeMessageBox box;
  ConnectionWatcher watcher(pppd, flags, poster, clock, box);
  watcher.startWatcher();

  const std::string lockFile = (t / "run/lock/LCK..ttyS0").string();
  for (int round = 0; round < rounds; ++round) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (lock) argv.push_back(const_cast<char*>(lockFile.c_str()));
    argv.push_back(nullptr);
    // Let the quick looks of the last round run out, so that each round starts from a still
    // watcher.
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::size_t posts = poster.count();
    const auto started = Steady::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      return false;
    }
    if (!waitForPosts(poster, ++posts)) return false;  // the line
    d.noticed.push_back(ms(poster.last() - started));

    fs::create_directories(t / "sys/class/net/ppp0");
    write(t / "sys/class/net/ppp0/flags", "0x10d1\n");
    const auto up = Steady::now();
    write(t / "run/ppp0.pid", std::to_string(pid) + "\n");
    if (!waitForPosts(poster, ++posts)) return false;  // the net
    d.connected.push_back(ms(poster.last() - up));

    const auto hangUp = Steady::now();
    pppd.hangUp(pppd.enumerate().first);
    waitpid(pid, nullptr, 0);
    d.ended.push_back(ms(Steady::now() - hangUp));
    posts += 2;
    if (!waitForPosts(poster, posts)) return false;  // the net and the line down
    d.seenGone.push_back(ms(poster.last() - hangUp));
    fs::remove(t / "run/ppp0.pid");
    fs::remove_all(t / "sys/class/net/ppp0");
    fs::remove(lockFile);
  }
  watcher.stopWatcher();
  return true;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  using namespace varnel::bench;
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STAND_IN [ROUNDS]\n", argv[0]);
    return 2;
  }
  if (geteuid() != 0) {
    std::fprintf(stderr, "%s: run as root, so that the stand-in has pppd's effective uid\n",
                 argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  struct Mode {
    const char* name;
    bool watched, lock;
  };
  const Mode modes[] = {{"pppd watch, a lock file made at the start", true, true},
                        {"pppd watch, nothing but the exec", true, false},
                        {"no watch: the slow clock", false, false}};
  std::printf("%d plain pppd links, each started, brought up and hung up:\n", rounds);
  for (const Mode& m : modes) {
    Delays d;
    if (!measure(argv[1], m.watched, m.lock, rounds, d)) {
      std::fprintf(stderr, "%s: a round failed\n", m.name);
      return 1;
    }
    std::printf("%s\n", m.name);
    report("start to line up", d.noticed);
    report("interface up to net up", d.connected);
    report("hang-up to pppd ended", d.ended);
    report("hang-up to line down", d.seenGone);
    std::fflush(stdout);
  }
  return 0;
}
