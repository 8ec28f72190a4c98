// Starts pon for the pppd backend, and reaps it once it has ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace varnel {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts `program` with `arguments` and does not wait for it; 0, or the errno of why it could
  // not be started.
  virtual int start(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Reaps what it started that has ended since; whether any of them still runs.
  virtual bool reap() = 0;
};

// posix_spawn, without a shell: the program runs in a session of its own, its standard streams
// on /dev/null, no other descriptor of ours open, and every signal unblocked and at its default
// (the program blocks its shutdown signals, and a pppd that inherited that would never hear a
// hang-up). A child that still runs when the launcher goes is left to init. Not thread-safe.
class SpawnLauncher final : public Launcher {
 public:
  int start(const std::string& program, const std::vector<std::string>& arguments) override;
  bool reap() override;

 private:
  std::vector<pid_t> children_;
};

}  // namespace varnel
