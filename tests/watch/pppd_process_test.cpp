// The pppd backend against real processes: the signal of a hang-up, its refusal, and the
// launcher of pon.
//
// The stand-in pppd carries NetworkManager's plugin on its command line, so that every other
// program of ours running on this machine meanwhile (the program's own tests) leaves it alone;
// the test hangs it up by the handle the backend gives a process. The backend is shown a /proc of
// the stand-in alone, in a temporary folder, so that no other process of the machine counts.
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pppd_fake_root.h"
#include "watch/pppd_launcher.h"
#include "watch/pppd_remote_access.h"
#include "watch/pppd_values.h"

extern char** environ;

namespace varnel::test {
namespace {

using namespace std::chrono_literals;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StandInPppd : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/varnel-pppd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Passable to all: the refused hang-up reads through it as another user.
    using std::filesystem::perms;
    std::filesystem::permissions(dir, perms::owner_all | perms::group_exec | perms::others_exec);

    std::vector<std::string> args = NetworkManagersPppd;
    std::vector<char*> argv;
    std::string line;
    for (auto& a : args) {
      argv.push_back(a.data());
      line += a + '\0';
    }
    argv.push_back(nullptr);
    // Run in the folder: it takes its first argument for a lock file to make.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const int spawned = posix_spawn(&pid, FAKE_PPPD, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);

    // Its command line is the last of its exec to be there: once it is, the stand-in is pppd.
    const std::string own = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (readAll(own + "/cmdline") != line && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(readAll(own + "/cmdline"), line);
    const std::string statLine = readAll(own + "/stat");
    const auto s = pppd::parseStat(statLine);
    ASSERT_TRUE(s && pppd::isPppd(*s));
    handle = pppd::handleOf(pid, s->startTime);

    std::filesystem::create_directory(dir + "/proc");
    std::filesystem::create_directory_symlink(own, dir + "/proc/" + std::to_string(pid));
    std::ofstream(dir + "/proc/loadavg") << "0.00 0.00 0.00 1/1 " << pid << "\n";
  }

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  PppdOptions options() const {
    PppdOptions o;
    o.procRoot = dir + "/proc";
    o.runRoot = dir + "/run";
    o.sysRoot = dir + "/sys";
    o.etcRoot = dir + "/etc";
    return o;
  }

  std::string dir;
  pid_t pid = 0;
  ConnectionHandle handle = 0;
};

TEST_F(StandInPppd, IsNetworkManagersAndEndsBySigterm) {
  PppdRemoteAccess remote(options());
  const Enumeration e = remote.enumerate();
  ASSERT_EQ(e.rc, 0u);
  EXPECT_EQ(e.count, 0u);  // NetworkManager's own: not counted here

  remote.hangUp(handle);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  pid = 0;
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

class Heard final : public HangUpListener {
 public:
  void hangUpRefused(ConnectionHandle h, const std::string& r) override {
    handle = h;
    reason = r;
  }
  ConnectionHandle handle = 0;
  std::string reason;
};

// Another user's pppd: the hang-up is refused, and the refusal is heard.
TEST_F(StandInPppd, ARefusedSignalIsReported) {
  if (getuid() != 0) GTEST_SKIP() << "needs root, to be another user than the pppd";
  PppdRemoteAccess remote(options());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Heard heard;
    remote.setHangUpListener(&heard);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    remote.hangUp(handle);
    _exit(heard.handle == handle && heard.reason == "Operation not permitted" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
}

// pon is started without a shell and with no arguments, on /dev/null, in a session of its own,
// with no signal blocked although the caller blocks SIGTERM (as the program does), and is reaped.
TEST(Launcher, StartsPonDetachedAndReapsIt) {
  char pattern[] = "/tmp/varnel-pon-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string pon = dir + "/pon";
  const std::string ran = dir + "/ran";
  std::ofstream(pon) << "#!/bin/sh\n"
                     << "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                     << "err=$(readlink /proc/$$/fd/2); sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                     << "blocked=$(sed -n 's/^SigBlk:\\t//p' /proc/$$/status)\n"
                     << "echo \"$# $in $out $err $(( sid == $$ )) $blocked\" > " << ran << ".part\n"
                     << "mv " << ran << ".part " << ran << "\n";
  std::filesystem::permissions(pon, std::filesystem::perms::owner_all);

  sigset_t term;
  sigset_t before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &before), 0);
  SpawnLauncher launcher;
  const int started = launcher.start(pon, {});
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_EQ(started, 0);

  bool running = true;
  for (int i = 0; i < 1000 && running; ++i) {
    std::this_thread::sleep_for(10ms);
    running = launcher.reap();
  }
  EXPECT_FALSE(running);
  EXPECT_EQ(readAll(ran), "0 /dev/null /dev/null /dev/null 1 0000000000000000\n");
  // Reaped: no child of this process is left, not even a zombie.
  siginfo_t info{};
  EXPECT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
  EXPECT_EQ(errno, ECHILD);
  std::filesystem::remove_all(dir);
}

TEST(Launcher, SaysWhyAProgramCannotStart) {
  SpawnLauncher launcher;
  EXPECT_EQ(launcher.start("/nonexistent/pon", {}), ENOENT);
  EXPECT_FALSE(launcher.reap());
  EXPECT_EQ(launcher.start("/dev/null", {}), EACCES);
}

}  // namespace
}  // namespace varnel::test
