// The pppd backend's fakes: an in-memory tree of the proc, run, sys and etc files it reads, written
// as the kernel and pppd write them, which logs every access so that tests can say what a look
// read; and a launcher that records what it was asked to start. For the backend's tests and its
// benchmark.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "watch/pppd_files.h"
#include "watch/pppd_launcher.h"
#include "watch/pppd_remote_access.h"

namespace varnel::test {

// NetworkManager's pppd, as it starts it.
inline const std::vector<std::string> NetworkManagersPppd = {
    "/usr/sbin/pppd", "nodetach", "lock", "plugin", "/usr/lib/pppd/2.4.9/nm-pppd-plugin.so"};
// Flags of an interface that is up (UP, POINTOPOINT, RUNNING, NOARP, MULTICAST), and of one that
// is down.
inline constexpr std::string_view InterfaceUpFlags = "0x10d1\n";
inline constexpr std::string_view InterfaceDownFlags = "0x1090\n";

// The paths are the system's own; nothing outside the object is read or written. Any thread.
class PppdFakeRoot final : public PppdFiles {
 public:
  static constexpr std::string_view Pppd = "/usr/sbin/pppd";
  static constexpr std::string_view Pon = "/usr/bin/pon";
  static constexpr std::string_view Peer = "/etc/ppp/peers/provider";

  // /proc with only its loadavg, and a pppd installed; no pon, no peer.
  PppdFakeRoot() {
    put("/proc/loadavg", "0.08 0.03 0.01 1/180 1\n");
    installPppd();
  }

  // The fake's roots; `launcher` starts pon when given, and the signals are the system's unless
  // the caller sets its own.
  PppdOptions options(Launcher* launcher = nullptr) {
    PppdOptions o;
    o.programs = {std::string(Pppd)};
    o.files = this;
    o.launcher = launcher;
    return o;
  }

  // A process as /proc/<pid>/comm, status, stat and cmdline show it, and as the last PID handed
  // out in /proc/loadavg; a pppd by default runs "pppd call provider" as root.
  void addProcess(pid_t pid, std::string_view name, std::uint64_t startTime,
                  std::vector<std::string> arguments = {}, char state = 'S', uid_t euid = 0) {
    if (arguments.empty()) {
      arguments = name == "pppd" ? std::vector<std::string>{"/usr/sbin/pppd", "call", "provider"}
                                 : std::vector<std::string>{std::string(name)};
    }
    const std::string dir = processDir(pid);
    const std::string p = std::to_string(pid);
    put(dir + "/stat", p + " (" + std::string(name) + ") " + state + " 1 " + p + ' ' + p +
                           " 0 -1 4194560 120 0 0 0 3 2 0 0 20 0 1 0 " + std::to_string(startTime) +
                           " 2342912 410 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0\n");
    put(dir + "/comm", std::string(name) + "\n");
    // A user's pppd runs setuid root: the real ID is the user's, the effective one root's.
    const std::string u = std::to_string(euid);
    put(dir + "/status", "Name:\t" + std::string(name) +
                             "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" + p +
                             "\nNgid:\t0\nPid:\t" + p + "\nPPid:\t1\nTracerPid:\t0\nUid:\t1000\t" +
                             u + '\t' + u + '\t' + u + "\nGid:\t1000\t1000\t1000\t1000\n");
    setCommandLine(pid, arguments);
    put("/proc/loadavg", "0.08 0.03 0.01 1/180 " + p + "\n");
  }
  // Its /proc/<pid>/cmdline alone. Empty, it is as an exec shows it after the process has taken
  // its program's name and before its arguments are laid out.
  void setCommandLine(pid_t pid, const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& a : arguments) line += a + '\0';
    put(processDir(pid) + "/cmdline", line);
  }
  // A thread of `process`, seen under its own ID: it has its process's name.
  void addThread(pid_t tid, pid_t process, std::string_view name, std::uint64_t startTime) {
    addProcess(tid, name, startTime);
    put(processDir(tid) + "/status", "Name:\t" + std::string(name) + "\nTgid:\t" +
                                         std::to_string(process) + "\nPid:\t" +
                                         std::to_string(tid) + "\nUid:\t0\t0\t0\t0\n");
  }
  void removeProcess(pid_t pid) { remove(processDir(pid)); }

  // pppd's pid file for an interface: /run/<if>.pid, or /run/pppd/<if>.pid as pppd 2.5 has it.
  void writePidFile(std::string_view interface, pid_t pid, bool inPppdDir = false) {
    put(std::string(inPppdDir ? "/run/pppd/" : "/run/") + std::string(interface) + ".pid",
        std::to_string(pid) + "\n");
  }
  void removePidFile(std::string_view interface) {
    remove("/run/" + std::string(interface) + ".pid");
  }

  void setInterface(std::string_view interface, std::string_view flags) {
    put("/sys/class/net/" + std::string(interface) + "/flags", std::string(flags));
  }
  void removeInterface(std::string_view interface) {
    remove("/sys/class/net/" + std::string(interface));
  }

  void installPppd() { put(std::string(Pppd), "\n"); }
  void removePppd() { remove(std::string(Pppd)); }
  void installPon(bool executable = true) { put(std::string(Pon), "#!/bin/sh\n", executable); }
  void configurePeer() { put(std::string(Peer), "/dev/ttyS0\n"); }

  // Reading the file, or listing the directory, at `path` fails.
  void makeUnreadable(const std::string& path) {
    std::lock_guard lock(mutex_);
    entries_[path].error = EACCES;
  }
  // The file at `path`, or everything below it.
  void remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    entries_.erase(path);
    const std::string below = path + '/';
    for (auto it = entries_.lower_bound(below);
         it != entries_.end() && it->first.starts_with(below);) {
      it = entries_.erase(it);
    }
  }

  // Each access since the last take, in order: "read <path>", "list <path>", "exists <path>" or
  // "executable <path>".
  std::vector<std::string> takeLog() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }
  // For a benchmark, which would otherwise time the log.
  void keepLog(bool keep) {
    std::lock_guard lock(mutex_);
    keepLog_ = keep;
  }

  int read(const std::string& path, std::string& text) override {
    std::lock_guard lock(mutex_);
    note("read ", path);
    const auto it = entries_.find(path);
    if (it == entries_.end()) return hasBelow(path) ? EISDIR : ENOENT;
    if (it->second.error != 0) return it->second.error;
    text = it->second.text;
    return 0;
  }
  int list(const std::string& path, std::vector<std::string>& names) override {
    std::lock_guard lock(mutex_);
    note("list ", path);
    names.clear();
    if (const auto it = entries_.find(path); it != entries_.end()) {
      return it->second.error != 0 ? it->second.error : ENOTDIR;
    }
    const std::string below = path + '/';
    for (auto it = entries_.lower_bound(below);
         it != entries_.end() && it->first.starts_with(below); ++it) {
      const std::string_view rest = std::string_view(it->first).substr(below.size());
      const std::string_view name = rest.substr(0, rest.find('/'));
      if (names.empty() || names.back() != name) names.emplace_back(name);
    }
    return names.empty() ? ENOENT : 0;
  }
  bool exists(const std::string& path) override {
    std::lock_guard lock(mutex_);
    note("exists ", path);
    return entries_.contains(path) || hasBelow(path);
  }
  bool executable(const std::string& path) override {
    std::lock_guard lock(mutex_);
    note("executable ", path);
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.executable;
  }

 private:
  struct Entry {
    std::string text;
    int error = 0;  // of every read
    bool executable = false;
  };

  static std::string processDir(pid_t pid) { return "/proc/" + std::to_string(pid); }
  void put(const std::string& path, std::string text, bool executable = false) {
    std::lock_guard lock(mutex_);
    entries_[path] = Entry{std::move(text), 0, executable};
  }
  bool hasBelow(const std::string& path) const {
    const std::string below = path + '/';
    const auto it = entries_.lower_bound(below);
    return it != entries_.end() && it->first.starts_with(below);
  }
  void note(const char* what, const std::string& path) {
    if (keepLog_) log_.push_back(what + path);
  }

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> log_;
  bool keepLog_ = true;
};

// Records what it is asked to start, and answers as told.
class FakeLauncher final : public Launcher {
 public:
  int start(const std::string& program, const std::vector<std::string>& arguments) override {
    started.emplace_back(program, arguments);
    return error;
  }
  bool reap() override { return running; }

  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  int error = 0;         // what start() answers
  bool running = false;  // what reap() answers
};

}  // namespace varnel::test
