// The pppd backend on an in-memory tree of proc, run, sys and etc files: its process table and its
// link policy.
#include "watch/pppd_remote_access.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_pppd_watch.h"
#include "pppd_fake_root.h"
#include "watch/pppd_process_table.h"
#include "watch/pppd_values.h"

namespace varnel::test {
namespace {

using pppd::handleOf;
using Log = std::vector<std::string>;

struct TreeCase {
  const char* name;
  std::function<void(PppdFakeRoot&)> build;
  Enumeration found;
  ConnectionStatus firstStatus;  // checked when something was found
};

std::ostream& operator<<(std::ostream& os, const TreeCase& c) {
  return os << c.name;
}

// Processes every tree has beside its pppds, two of them with names that begin like pppd's.
void addNeighbours(PppdFakeRoot& tree) {
  tree.addProcess(1, "systemd", 5);
  tree.addProcess(812, "bash", 40100);
  tree.addProcess(813, "pppd) (x", 40200);
  tree.addProcess(814, "pppdump", 40300);
  tree.setInterface("lo", "0x9\n");
  tree.setInterface("eth0", "0x1003\n");
}

void connectedOn(PppdFakeRoot& tree, const char* interface, pid_t pid) {
  tree.writePidFile(interface, pid);
  tree.setInterface(interface, InterfaceUpFlags);
}

// Forty links whose PIDs run against their ages, as after a wrap: the largest PID is the oldest.
constexpr pid_t ManyFrom = 5000;
constexpr std::uint32_t Many = 40;

std::uint64_t startOfMany(pid_t pid) {
  return 90000 - 100 * static_cast<std::uint64_t>(pid - ManyFrom);
}

void addMany(PppdFakeRoot& tree) {
  for (pid_t pid = ManyFrom; pid < ManyFrom + static_cast<pid_t>(Many); ++pid) {
    tree.addProcess(pid, "pppd", startOfMany(pid));
  }
}

// All of them counted, the oldest first and the next 31 in age order.
Enumeration manyFound() {
  pid_t pid = ManyFrom + static_cast<pid_t>(Many) - 1;
  Enumeration e{0, Many, handleOf(pid, startOfMany(pid))};
  for (ConnectionHandle& next : e.next) {
    --pid;
    next = handleOf(pid, startOfMany(pid));
  }
  e.listed = static_cast<std::uint32_t>(e.next.size());
  return e;
}

const TreeCase treeCases[] = {
    {"NoPppd", [](PppdFakeRoot&) {}, {0, 0, 0}, {}},
    {"OneDialling",
     [](PppdFakeRoot& t) { t.addProcess(4100, "pppd", 90000); },
     {0, 1, handleOf(4100, 90000)},
     {0, false}},
    {"OneConnected",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       connectedOn(t, "ppp0", 4100);
     },
     {0, 1, handleOf(4100, 90000)},
     {0, true}},
    {"ConnectedUnderRunPppd",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       t.writePidFile("dsl0", 4100, true);
       t.setInterface("dsl0", InterfaceUpFlags);
     },
     {0, 1, handleOf(4100, 90000)},
     {0, true}},
    {"InterfaceThereButDown",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       t.writePidFile("ppp0", 4100);
       t.setInterface("ppp0", InterfaceDownFlags);
     },
     {0, 1, handleOf(4100, 90000)},
     {0, false}},
    // The PIDs have wrapped: the older link has the larger PID.
    {"TwoOfDifferentAges",
     [](PppdFakeRoot& t) {
       t.addProcess(310, "pppd", 95000);
       connectedOn(t, "ppp1", 310);
       t.addProcess(4100, "pppd", 90000);
     },
     {0, 2, handleOf(4100, 90000), 1, {handleOf(310, 95000)}},
     {0, false}},
    {"StartedByNetworkManager",
     [](PppdFakeRoot& t) {
       t.addProcess(2200, "pppd", 80000, NetworkManagersPppd);
       connectedOn(t, "ppp0", 2200);
     },
     {0, 0, 0},
     {}},
    {"NetworkManagersBesideOurs",
     [](PppdFakeRoot& t) {
       t.addProcess(2200, "pppd", 80000, NetworkManagersPppd);
       connectedOn(t, "ppp0", 2200);
       t.addProcess(4100, "pppd", 90000, {"pppd", "plugin", "rp-pppoe.so", "eth0"});
       connectedOn(t, "ppp1", 4100);
     },
     {0, 1, handleOf(4100, 90000)},
     {0, true}},
    // Two processes named pppd that are not one, both older than the real link: another user's,
    // and the user's own renamed one. Neither is a link, so neither shields the real one.
    {"ImpostorsBesideARealLink",
     [](PppdFakeRoot& t) {
       t.addProcess(3000, "pppd", 70000, {"pppd"}, 'S', 1001);
       t.addProcess(3100, "pppd", 71000, {"sleep", "3600"}, 'S', 1000);
       t.addProcess(4100, "pppd", 90000);
       connectedOn(t, "ppp0", 4100);
     },
     {0, 1, handleOf(4100, 90000)},
     {0, true}},
    {"AnotherUsersPppdAlone",
     [](PppdFakeRoot& t) { t.addProcess(3000, "pppd", 70000, {"pppd"}, 'S', 1001); },
     {0, 0, 0},
     {}},
    {"RenamedByItsUserAlone",
     [](PppdFakeRoot& t) {
       t.addProcess(3100, "pppd", 71000, {"sleep", "3600"}, 'S', 1000);
     },
     {0, 0, 0},
     {}},
    // ppp0.pid is left from a pppd that was killed; this one is still dialling.
    {"StalePidFile",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       connectedOn(t, "ppp0", 4099);
     },
     {0, 1, handleOf(4100, 90000)},
     {0, false}},
    {"EndedAndNotYetReaped",
     [](PppdFakeRoot& t) { t.addProcess(4100, "pppd", 90000, {}, 'Z'); },
     {0, 0, 0},
     {}},
    // Listed, but gone before its stat could be read.
    {"VanishedBeforeItsStat",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       t.remove("/proc/4100/stat");
     },
     {0, 0, 0},
     {}},
    {"UnreadableCommandLine",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       t.makeUnreadable("/proc/4100/cmdline");
     },
     {RemoteError::Unreadable, 0, 0},
     {}},
    {"UnreadableStatus",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       t.makeUnreadable("/proc/4100/status");
     },
     {RemoteError::Unreadable, 0, 0},
     {}},
    {"UnreadableFlags",
     [](PppdFakeRoot& t) {
       t.addProcess(4100, "pppd", 90000);
       t.writePidFile("ppp0", 4100);
       t.makeUnreadable("/sys/class/net/ppp0/flags");
     },
     {0, 1, handleOf(4100, 90000)},
     {RemoteError::StatusUnreadable, false}},
    {"NoProcessList",
     [](PppdFakeRoot& t) { t.makeUnreadable("/proc"); },
     {RemoteError::Unavailable, 0, 0},
     {}},
    {"MoreThan32", addMany, manyFound(), {0, false}},
};

class Tree : public testing::TestWithParam<TreeCase> {};

TEST_P(Tree, EnumeratesOurLinksAndReadsTheFirst) {
  const TreeCase& c = GetParam();
  PppdFakeRoot tree;
  addNeighbours(tree);
  c.build(tree);
  PppdRemoteAccess remote(tree.options());

  const Enumeration e = remote.enumerate();
  EXPECT_EQ(e.rc, c.found.rc);
  EXPECT_EQ(e.count, c.found.count);
  EXPECT_EQ(e.first, c.found.first);
  EXPECT_EQ(std::vector(e.listedNext().begin(), e.listedNext().end()),
            std::vector(c.found.listedNext().begin(), c.found.listedNext().end()));
  if (e.rc != 0 || e.count == 0) return;
  const ConnectionStatus s = remote.status(e.first);
  EXPECT_EQ(s.rc, c.firstStatus.rc);
  EXPECT_EQ(s.connected, c.firstStatus.connected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Tree, testing::ValuesIn(treeCases),
                         [](const testing::TestParamInfo<TreeCase>& c) { return c.param.name; });

// What the process table reads, look by look.
class Table : public testing::Test {
 protected:
  void SetUp() override {
    tree.addProcess(1, "systemd", 5);
    tree.addProcess(3000, "pppd", 70000, {"pppd"}, 'S', 1001);  // another user's
    tree.addProcess(4100, "pppd", 90000);
  }

  PppdFakeRoot tree;
  PppdProcessTable table{tree, "/proc"};
};

TEST_F(Table, ReadsEachProcessOnceAndThenOnlyItsLinks) {
  ASSERT_EQ(table.look(), 0u);
  EXPECT_EQ(table.links(), std::vector<ConnectionHandle>{handleOf(4100, 90000)});
  // The impostor is known by its status alone: its command line is never read.
  EXPECT_EQ(tree.takeLog(),
            (Log{"read /proc/loadavg", "list /proc", "read /proc/1/comm", "read /proc/3000/comm",
                 "read /proc/3000/status", "read /proc/4100/comm", "read /proc/4100/status",
                 "read /proc/4100/stat", "read /proc/4100/cmdline", "read /proc/4100/stat"}));

  ASSERT_EQ(table.look(), 0u);
  EXPECT_EQ(tree.takeLog(), (Log{"read /proc/loadavg", "read /proc/4100/stat"}));

  tree.addProcess(4101, "bash", 90100);
  ASSERT_EQ(table.look(), 0u);
  EXPECT_EQ(tree.takeLog(),
            (Log{"read /proc/loadavg", "read /proc/4101/comm", "read /proc/4100/stat"}));
}

// Told that a link has ended, the table lists every process at the next look, and finds what
// holds the PID now.
TEST_F(Table, AForgottenProcessIsReadAfresh) {
  ASSERT_EQ(table.look(), 0u);
  tree.addProcess(4100, "pppd", 97000);
  table.forget(handleOf(4100, 90000));
  EXPECT_TRUE(table.links().empty());
  tree.takeLog();
  ASSERT_EQ(table.look(), 0u);
  EXPECT_EQ(table.links(), std::vector<ConnectionHandle>{handleOf(4100, 97000)});
  EXPECT_EQ(tree.takeLog().at(1), "list /proc");
}

class Backend : public testing::Test {
 protected:
  void SetUp() override { addNeighbours(tree); }
  PppdRemoteAccess& open(std::unique_ptr<PppdWatch> watch = nullptr) {
    PppdOptions o = tree.options(&launcher);
    o.watch = std::move(watch);
    o.sendSignal = [this](pid_t pid, int signal) {
      signals.emplace_back(pid, signal);
      return refusal;
    };
    remote = std::make_unique<PppdRemoteAccess>(std::move(o));
    return *remote;
  }

  PppdFakeRoot tree;
  FakeLauncher launcher;
  std::unique_ptr<PppdRemoteAccess> remote;
  int refusal = 0;
  std::vector<std::pair<pid_t, int>> signals;
};

TEST_F(Backend, ALinkFromDiallingToConnectedToGone) {
  PppdRemoteAccess& r = open();
  EXPECT_EQ(r.enumerate().count, 0u);
  tree.addProcess(4100, "pppd", 90000);
  const ConnectionHandle link = handleOf(4100, 90000);
  ASSERT_EQ(r.enumerate().first, link);
  EXPECT_FALSE(r.status(link).connected);
  EXPECT_EQ(r.interfaceOf(link), "");
  connectedOn(tree, "ppp0", 4100);
  EXPECT_TRUE(r.status(link).connected);
  EXPECT_EQ(r.interfaceOf(link), "ppp0");

  // Gone between the enumeration and the status query.
  tree.removeProcess(4100);
  EXPECT_EQ(r.status(link).rc, RemoteError::NoSuchConnection);
  EXPECT_EQ(r.interfaceOf(link), "");
  EXPECT_EQ(r.enumerate().count, 0u);
}

// A command line's arguments, NUL-separated as in /proc/<pid>/cmdline.
std::string commandLine(std::initializer_list<std::string_view> arguments) {
  std::string line;
  for (std::string_view a : arguments) (line += a) += '\0';
  return line;
}

TEST(PppdPeer, IsTheArgumentAfterTheLastCall) {
  struct Case {
    std::string line;
    std::string_view peer;
  };
  const Case cases[] = {
      {commandLine({"/usr/sbin/pppd", "call", "provider"}), "provider"},
      {commandLine({"pppd", "nodetach", "call", "isp", "debug"}), "isp"},
      {commandLine({"pppd", "call", "a", "call", "b"}), "b"},
      // A peer called "call" is a peer all the same.
      {commandLine({"pppd", "call", "call"}), "call"},
      {commandLine({"pppd", "call", "call", "x"}), "call"},
      // Options only, or a call with nothing after it.
      {commandLine({"/usr/sbin/pppd", "/dev/ttyS0", "115200", "defaultroute"}), ""},
      {commandLine({"pppd", "call"}), ""},
      // The program itself is no option, whatever it is called.
      {commandLine({"call", "x"}), ""},
      // Without its last NUL, as a process that rewrote its arguments may leave it.
      {std::string("pppd\0call\0isp", 13), "isp"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pppd::peerOf(c.line), c.peer) << c.line;
}

// Named by the peer it calls, as read once when it was first seen; one that calls none by its
// interface, once it has one.
TEST_F(Backend, ALinkIsNamedByItsPeerOrElseItsInterface) {
  tree.addProcess(4100, "pppd", 90000, {"/usr/sbin/pppd", "call", "isp"});
  tree.addProcess(4200, "pppd", 90100, {"/usr/sbin/pppd", "/dev/ttyUSB0", "115200"});
  PppdRemoteAccess& r = open();
  ASSERT_EQ(r.enumerate().count, 2u);
  const ConnectionHandle calls = handleOf(4100, 90000);
  const ConnectionHandle plain = handleOf(4200, 90100);
  tree.takeLog();
  const ConnectionName name = r.nameOf(calls);
  EXPECT_EQ(name.name, "isp");
  EXPECT_EQ(name.source, LineSource::pppd);
  // Its command line is not read again: only whether it still runs.
  EXPECT_EQ(tree.takeLog(), Log{"read /proc/4100/stat"});

  EXPECT_EQ(r.nameOf(plain).name, "");  // still dialling
  EXPECT_EQ(r.nameOf(plain).source, LineSource::pppd);
  connectedOn(tree, "ppp1", 4200);
  EXPECT_EQ(r.nameOf(plain).name, "ppp1");

  tree.removeProcess(4100);
  EXPECT_EQ(r.nameOf(calls).source, LineSource::unknown);
}

// The interface once found is checked by its pid file alone; the interfaces are listed again
// only when that no longer names the link.
TEST_F(Backend, FollowsTheLinkToAnotherInterface) {
  tree.addProcess(4100, "pppd", 90000);
  connectedOn(tree, "ppp0", 4100);
  PppdRemoteAccess& r = open();
  const ConnectionHandle link = r.enumerate().first;
  ASSERT_TRUE(r.status(link).connected);
  tree.takeLog();
  ASSERT_TRUE(r.status(link).connected);
  EXPECT_EQ(tree.takeLog(),
            (Log{"read /proc/4100/stat", "read /run/ppp0.pid", "read /sys/class/net/ppp0/flags"}));

  // pppd removes the pid file when the link drops, and with persist redials, perhaps as
  // another unit.
  tree.removePidFile("ppp0");
  EXPECT_FALSE(r.status(link).connected);
  EXPECT_EQ(r.interfaceOf(link), "");
  connectedOn(tree, "ppp1", 4100);
  EXPECT_TRUE(r.status(link).connected);
  EXPECT_EQ(r.interfaceOf(link), "ppp1");
}

// A PID that names another process now: the old handle is dead and the new pppd is found,
// although known PIDs are not read again.
TEST_F(Backend, APidHandedOutAgainIsANewLink) {
  tree.addProcess(4100, "pppd", 90000);
  PppdRemoteAccess& r = open();
  const ConnectionHandle old = r.enumerate().first;
  tree.addProcess(4100, "pppd", 97000);
  EXPECT_EQ(r.status(old).rc, RemoteError::NoSuchConnection);
  r.hangUp(old);
  EXPECT_TRUE(signals.empty());
  EXPECT_EQ(r.enumerate().first, handleOf(4100, 97000));
}

// A child is seen before it execs pppd: systemd's is called "(pppd)" until then.
TEST_F(Backend, AProcessThatBecomesPppdIsSeen) {
  tree.addProcess(4100, "(pppd)", 90000);
  PppdRemoteAccess& r = open();
  EXPECT_EQ(r.enumerate().count, 0u);
  tree.addProcess(4100, "pppd", 90000);
  for (int look = 1; look < PppdFreshLooks; ++look) r.enumerate();
  EXPECT_EQ(r.enumerate().first, handleOf(4100, 90000));
}

// A pppd caught in its exec has its name and its uid but an empty command line, so whether it is
// NetworkManager's cannot be told yet: no link and no error until its arguments are there, and
// looked at again soon. Caught by the first look, which lists every process, or by a later one,
// which reads the new PIDs by number.
TEST(PppdMidExec, IsToldOnlyOnceItsCommandLineIsThere) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool atFirstLook;
    bool link;
  };
  const std::vector<std::string> plain = {"/usr/sbin/pppd", "call", "provider"};
  for (const Case& c : std::vector<Case>{
           {"NetworkManagersAtTheListing", NetworkManagersPppd, true, false},
           {"NetworkManagersByNumber", NetworkManagersPppd, false, false},
           {"PlainAtTheListing", plain, true, true},
           {"PlainByNumber", plain, false, true},
       }) {
    SCOPED_TRACE(c.name);
    PppdFakeRoot tree;
    addNeighbours(tree);
    const auto execing = [&] {
      tree.addProcess(4100, "pppd", 90000, c.arguments);
      tree.setCommandLine(4100, {});
    };
    if (c.atFirstLook) execing();
    PppdRemoteAccess r(tree.options());
    if (!c.atFirstLook) {
      ASSERT_EQ(r.enumerate().count, 0u);
      execing();
    }
    for (int look = 0; look < 3; ++look) {
      const Enumeration e = r.enumerate();
      EXPECT_EQ(e.rc, 0u);
      EXPECT_EQ(e.count, 0u);
      EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);
    }

    tree.setCommandLine(4100, c.arguments);
    const Enumeration e = r.enumerate();
    EXPECT_EQ(e.rc, 0u);
    EXPECT_EQ(e.count, c.link ? 1u : 0u);
    EXPECT_EQ(e.first, c.link ? handleOf(4100, 90000) : 0);
  }
}

// After the first listing a poll reads the PIDs handed out since the last one: ends, starts,
// threads and a wrap of the PIDs are all seen right.
TEST_F(Backend, AfterTheFirstListingNewPidsAreReadByNumber) {
  tree.addProcess(4100, "pppd", 90000);
  tree.addProcess(4101, "pppd", 90001);
  PppdRemoteAccess& r = open();
  ASSERT_EQ(r.enumerate().count, 2u);

  tree.removeProcess(4100);  // an end is seen though no PID was handed out
  Enumeration e = r.enumerate();
  EXPECT_EQ(e.count, 1u);
  EXPECT_EQ(e.first, handleOf(4101, 90001));

  tree.addProcess(4130, "pppd", 90500);
  tree.addThread(4131, 4101, "pppd", 90600);  // a thread is no second link
  e = r.enumerate();
  EXPECT_EQ(e.count, 2u);
  EXPECT_EQ(e.first, handleOf(4101, 90001));

  // The PIDs wrap, and bash's old PID is a pppd's now.
  tree.removeProcess(812);
  tree.addProcess(812, "pppd", 99000);
  EXPECT_EQ(r.enumerate().count, 3u);
}

class RecordingListener final : public HangUpListener {
 public:
  void hangUpRefused(ConnectionHandle handle, const std::string& reason) override {
    refusals.emplace_back(handle, reason);
  }
  void hangUpAccepted(ConnectionHandle handle) override { accepted.push_back(handle); }
  void connectRefused(const std::string& reason) override { connectRefusals.push_back(reason); }
  std::vector<std::pair<ConnectionHandle, std::string>> refusals;
  std::vector<ConnectionHandle> accepted;
  std::vector<std::string> connectRefusals;
};

// Without a watch: a pppd installed is looked for every second, one running every 200 ms, and
// without a pppd to run and none running nothing can appear, so the watcher may look rarely.
TEST_F(Backend, WithoutAWatchTheClockFollowsWhatCanRun) {
  PppdRemoteAccess& r = open();
  EXPECT_EQ(r.pollIntervalMs(), PppdSlowIntervalMs);
  tree.removePppd();
  EXPECT_EQ(r.pollIntervalMs(), PppdAbsentIntervalMs);

  // One already running (its program since removed) is watched as closely as ever.
  tree.addProcess(4100, "pppd", 90000);
  ASSERT_EQ(r.enumerate().count, 1u);
  EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);
  tree.removeProcess(4100);
  ASSERT_EQ(r.enumerate().count, 0u);
  EXPECT_EQ(r.pollIntervalMs(), PppdAbsentIntervalMs);

  // So is a pon of ours that has not ended yet, so that it is reaped soon after it does.
  launcher.running = true;
  EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);
  launcher.running = false;
  EXPECT_EQ(r.pollIntervalMs(), PppdAbsentIntervalMs);
}

// On the slow clock a process seen before it exec'd pppd is read again at the next look, not
// five looks (five seconds) later.
TEST_F(Backend, OnTheSlowClockAStartingPppdIsFoundAtTheNextLook) {
  tree.addProcess(4100, "pon", 90000, {"/bin/sh", "/usr/bin/pon"});
  PppdRemoteAccess& r = open();
  ASSERT_EQ(r.enumerate().count, 0u);
  ASSERT_EQ(r.pollIntervalMs(), PppdSlowIntervalMs);
  tree.addProcess(4100, "pppd", 90000);  // pon execs pppd
  EXPECT_EQ(r.enumerate().first, handleOf(4100, 90000));
  EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);
}

class CountingListener final : public ChangeListener {
 public:
  void remoteChanged() override { ++told; }
  int told = 0;
};

// Where the watch tells, nothing needs a timed look until a pppd runs or news comes; elsewhere the
// clock stays, so that neither an install nor a start is missed.
TEST(PppdInterval, IsUntimedOnlyWhileTheWatchCanTell) {
  enum class Watch { None, Available, Unavailable };
  struct Case {
    const char* name;
    Watch watch;
    bool installed;
    bool running;
    bool listening;
    std::uint32_t ms;
  };
  for (const Case& c : std::vector<Case>{
           {"AbsentAndWatched", Watch::Available, false, false, true, NoTimedLook},
           {"InstalledAndWatched", Watch::Available, true, false, true, NoTimedLook},
           {"NoOneToTell", Watch::Available, false, false, false, PppdAbsentIntervalMs},
           {"InstalledNoOneToTell", Watch::Available, true, false, false, PppdSlowIntervalMs},
           {"WatchUnavailable", Watch::Unavailable, false, false, true, PppdAbsentIntervalMs},
           {"InstalledWatchUnavailable", Watch::Unavailable, true, false, true, PppdSlowIntervalMs},
           {"NoWatch", Watch::None, false, false, true, PppdAbsentIntervalMs},
           {"RunningFromElsewhere", Watch::Available, false, true, true, WatchIntervalMs},
           {"RunningAndInstalled", Watch::Available, true, true, true, WatchIntervalMs},
       }) {
    SCOPED_TRACE(c.name);
    PppdFakeRoot tree;
    addNeighbours(tree);
    if (!c.installed) tree.removePppd();
    if (c.running) tree.addProcess(4100, "pppd", 90000);
    FakeLauncher launcher;
    PppdOptions o = tree.options(&launcher);
    if (c.watch != Watch::None) {
      o.watch = std::make_unique<FakePppdWatch>(c.watch == Watch::Available);
    }
    PppdRemoteAccess r(std::move(o));
    CountingListener listener;
    if (c.listening) r.setChangeListener(&listener);
    ASSERT_EQ(r.enumerate().count, c.running ? 1u : 0u);  // the first look lists every process
    EXPECT_EQ(r.pollIntervalMs(), c.ms);
  }
}

class Watched : public Backend {
 protected:
  PppdRemoteAccess& openWatched() {
    auto owned = std::make_unique<FakePppdWatch>();
    watch = owned.get();
    PppdRemoteAccess& r = open(std::move(owned));
    r.setChangeListener(&listener);
    return r;
  }
  FakePppdWatch* watch = nullptr;
  CountingListener listener;
};

TEST_F(Watched, TheWatchIsGivenThePathsAndItsNewsTellsTheListener) {
  PppdRemoteAccess& r = openWatched();
  EXPECT_EQ(watch->watched.programs, tree.options().programs);
  EXPECT_EQ(watch->watched.runRoot, "/run");
  // Still false: what a running pppd does is seen only by looking.
  EXPECT_FALSE(r.setChangeListener(&listener));
  watch->fire();
  EXPECT_EQ(listener.told, 1);

  r.setChangeListener(nullptr);
  watch->fire();
  EXPECT_EQ(listener.told, 1);
}

// A start as the watch tells of it: the exec of pon's child opens the program before the process
// takes pppd's name, then pppd opens its database, locks its device, and once the interface
// exists writes its pid file. Each piece of news brings a look, and a few quick ones after it;
// then, with the link gone, no clock at all.
TEST_F(Watched, ALinkIsFollowedFromItsExecToItsEnd) {
  tree.addProcess(4100, "pon", 90000, {"/bin/sh", "/usr/bin/pon"});
  PppdRemoteAccess& r = openWatched();
  ASSERT_EQ(r.enumerate().count, 0u);
  ASSERT_EQ(r.pollIntervalMs(), NoTimedLook);

  watch->fire();  // the program opened by the exec: the look comes before the new name
  ASSERT_EQ(r.enumerate().count, 0u);
  EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);
  tree.addProcess(4100, "pppd", 90000);
  watch->fire();  // its database opened, its lock file made
  const Enumeration e = r.enumerate();
  ASSERT_EQ(e.count, 1u);
  EXPECT_FALSE(r.status(e.first).connected);

  tree.writePidFile("ppp0", 4100);  // the interface exists
  tree.setInterface("ppp0", InterfaceDownFlags);
  watch->fire();
  EXPECT_FALSE(r.status(e.first).connected);
  tree.setInterface("ppp0", InterfaceUpFlags);  // up: the kernel's link message
  watch->fire();
  EXPECT_TRUE(r.status(e.first).connected);
  EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);  // its end is seen only by looking

  tree.removeProcess(4100);
  tree.removePidFile("ppp0");
  tree.removeInterface("ppp0");
  ASSERT_EQ(r.enumerate().count, 0u);
  for (int look = 1; look < PppdFreshLooks; ++look) {
    EXPECT_EQ(r.pollIntervalMs(), WatchIntervalMs);
    r.enumerate();
  }
  EXPECT_EQ(r.pollIntervalMs(), NoTimedLook);
}

// The watch's directories gone: back to the clock, on whichever pace fits.
TEST_F(Watched, AWatchThatCanNoLongerTellLeavesItToTheClock) {
  PppdRemoteAccess& r = openWatched();
  watch->fire(false);
  EXPECT_EQ(listener.told, 1);
  for (int look = 0; look < PppdFreshLooks; ++look) r.enumerate();
  EXPECT_EQ(r.pollIntervalMs(), PppdSlowIntervalMs);
  tree.removePppd();
  watch->fire(false);
  for (int look = 0; look < PppdFreshLooks; ++look) r.enumerate();
  EXPECT_EQ(r.pollIntervalMs(), PppdAbsentIntervalMs);
}

TEST_F(Backend, HangUpSignalsTheFirstAndTellsWhetherItWasDelivered) {
  tree.addProcess(4100, "pppd", 90000);
  tree.addProcess(310, "pppd", 95000);
  PppdRemoteAccess& r = open();
  RecordingListener listener;
  r.setHangUpListener(&listener);

  const ConnectionHandle first = r.enumerate().first;
  r.hangUp(first);
  ASSERT_EQ(signals, (std::vector<std::pair<pid_t, int>>{{4100, SIGTERM}}));
  EXPECT_EQ(listener.accepted, std::vector<ConnectionHandle>{first});
  EXPECT_TRUE(listener.refusals.empty());

  refusal = ESRCH;  // ended meanwhile: the next look sees it gone
  r.hangUp(first);
  EXPECT_EQ(listener.accepted.size(), 1u);
  EXPECT_TRUE(listener.refusals.empty());

  refusal = EPERM;
  r.hangUp(first);
  ASSERT_EQ(listener.refusals.size(), 1u);
  EXPECT_EQ(listener.refusals[0].first, first);
  EXPECT_EQ(listener.refusals[0].second, "Operation not permitted");
  EXPECT_EQ(listener.accepted.size(), 1u);

  r.setHangUpListener(nullptr);
  r.hangUp(first);
  EXPECT_EQ(listener.refusals.size(), 1u);
}

// pon dials the default peer: without pon, or without that peer, there is nothing to dial.
TEST(PppdConnect, RunsPonOnlyWhenThereIsSomethingToDial) {
  struct Case {
    const char* name;
    bool pon;
    bool executable;
    bool peer;
    bool dials;
  };
  for (const Case& c : std::vector<Case>{
           {"NoPon", false, false, true, false},
           {"PonNotOursToRun", true, false, true, false},
           {"NoPeer", true, true, false, false},
           {"PonAndPeer", true, true, true, true},
       }) {
    SCOPED_TRACE(c.name);
    PppdFakeRoot t;
    if (c.pon) t.installPon(c.executable);
    if (c.peer) t.configurePeer();
    FakeLauncher l;
    PppdRemoteAccess r(t.options(&l));
    EXPECT_EQ(r.canDial(), c.dials);
    r.attemptConnect();
    ASSERT_EQ(l.started.size(), c.dials ? 1u : 0u);
    if (!c.dials) continue;
    EXPECT_EQ(l.started[0].first, PppdFakeRoot::Pon);
    EXPECT_TRUE(l.started[0].second.empty());
  }
}

TEST_F(Backend, ConnectNeverDialsBesideALinkAndReportsAPonThatCannotStart) {
  tree.installPon();
  tree.configurePeer();
  PppdRemoteAccess& r = open();
  RecordingListener listener;
  r.setHangUpListener(&listener);

  tree.addProcess(4100, "pppd", 90000);  // dialling
  r.attemptConnect();
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_TRUE(r.canDial());  // there is something to dial; it is only busy

  tree.removeProcess(4100);
  launcher.error = EACCES;
  r.attemptConnect();
  EXPECT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(listener.connectRefusals, std::vector<std::string>{"/usr/bin/pon: Permission denied"});
}

}  // namespace
}  // namespace varnel::test
