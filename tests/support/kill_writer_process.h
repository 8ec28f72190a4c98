// One writer process of a kill test: `program file first`, which prints "ready" once it has
// started writing and goes on until killed. Killed and reaped when it goes out of scope.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

extern char** environ;

namespace varnel {

class KillWriterProcess {
 public:
  KillWriterProcess(std::string program, const std::string& file, std::uint32_t first) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string from = std::to_string(first);
    char* args[] = {program.data(), const_cast<char*>(file.c_str()),
                    const_cast<char*>(from.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, args, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~KillWriterProcess() {
    kill();
    if (out_ >= 0) ::close(out_);
  }
  KillWriterProcess(const KillWriterProcess&) = delete;
  KillWriterProcess& operator=(const KillWriterProcess&) = delete;

  // Whether the writer printed "ready" within 5 s.
  bool waitReady() {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pid_ > 0 && seen.find("ready\n") == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[64];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    return pid_ > 0;
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace varnel
