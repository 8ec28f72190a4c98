// The pppd backend against real processes: the signal of a hang-up, its refusal, and pon.
//
// The stand-in pppd carries NetworkManager's plugin on its command line, so that every other
// program of ours running on this machine meanwhile (the program's own tests) leaves it alone;
// the test hangs it up by the handle the backend gives a process.
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pppd_fake_root.h"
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
    std::vector<std::string> args = NetworkManagersPppd;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, FAKE_PPPD, nullptr, nullptr, argv.data(), environ), 0);
    // Named pppd once it has exec'd.
    for (int i = 0; i < 500 && !stat(); ++i) std::this_thread::sleep_for(2ms);
    const auto s = stat();
    ASSERT_TRUE(s);
    handle = pppd::handleOf(pid, s->startTime);
  }

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  std::optional<pppd::ProcessStat> stat() {
    text = readAll("/proc/" + std::to_string(pid) + "/stat");
    const auto s = pppd::parseStat(text);
    if (!s || !pppd::isPppd(*s)) return std::nullopt;
    return s;
  }

  pid_t pid = 0;
  std::string text;
  ConnectionHandle handle = 0;
};

TEST_F(StandInPppd, IsNetworkManagersAndEndsBySigterm) {
  PppdRemoteAccess remote;
  const Enumeration e = remote.enumerate();
  ASSERT_EQ(e.rc, 0u);
  EXPECT_NE(e.first, handle);  // NetworkManager's own: not counted here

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
  PppdRemoteAccess remote;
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

// pon is started with no arguments, without a shell, and not waited for.
TEST(Pon, StartsDetachedWithNoArguments) {
  PppdFakeRoot tree;
  ASSERT_TRUE(tree.valid());
  const std::string ran = tree.path("ran").string();
  std::ofstream(tree.path("pon")) << "#!/bin/sh\necho \"$#\" > " << ran << ".part && mv " << ran
                                  << ".part " << ran << "\n";
  std::filesystem::permissions(tree.path("pon"), std::filesystem::perms::owner_all);
  PppdRemoteAccess remote(tree.options());
  remote.attemptConnect();
  for (int i = 0; i < 500 && !std::filesystem::exists(ran); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(readAll(ran), "0\n");
}

}  // namespace
}  // namespace varnel::test
