#include "watch/pppd_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace varnel {

namespace {

// The attributes and file actions of one spawn, released however it ends.
class SpawnSetup {
 public:
  SpawnSetup() {
    // glibc's inits only clear the records; they cannot fail.
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ok_ = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF) == 0 &&
          posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
          posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
          posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
          posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
          posix_spawn_file_actions_adddup2(&actions_, 1, 2) == 0 &&
          posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ok() const { return ok_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  bool ok_ = false;
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

int SpawnLauncher::start(const std::string& program, const std::vector<std::string>& arguments) {
  const SpawnSetup setup;
  if (!setup.ok()) return ENOMEM;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // glibc reports a failed exec here too, not only a failed fork.
  const int error = posix_spawn(&child, program.c_str(), setup.actions(), setup.attributes(),
                                argv.data(), environ);
  if (error != 0) return error;
  children_.push_back(child);
  return 0;
}

bool SpawnLauncher::reap() {
  std::erase_if(children_, [](pid_t child) {
    const pid_t done = ::waitpid(child, nullptr, WNOHANG);
    // ECHILD: reaped by someone else, or SIGCHLD is ignored and the kernel did.
    return done == child || (done < 0 && errno != EINTR);
  });
  return !children_.empty();
}

}  // namespace varnel
