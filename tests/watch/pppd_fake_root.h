// A temporary tree of the proc, run and sys files the pppd backend reads, for its tests and its
// benchmark. Processes, pid files and interfaces are written as the kernel and pppd write them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "watch/pppd_remote_access.h"
#include "watch/pppd_values.h"

namespace varnel::test {

// NetworkManager's pppd, as it starts it.
inline const std::vector<std::string> NetworkManagersPppd = {
    "/usr/sbin/pppd", "nodetach", "lock", "plugin", "/usr/lib/pppd/2.4.9/nm-pppd-plugin.so"};
// Flags of an interface that is up (UP, POINTOPOINT, RUNNING, NOARP, MULTICAST), and of one that
// is down.
inline constexpr std::string_view InterfaceUpFlags = "0x10d1\n";
inline constexpr std::string_view InterfaceDownFlags = "0x1090\n";

class PppdFakeRoot {
 public:
  PppdFakeRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-pppd-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    std::filesystem::create_directories(root_ / "proc");
    std::filesystem::create_directories(root_ / "run");
    std::filesystem::create_directories(root_ / "sys/class/net");
    std::ofstream(root_ / "pppd").put('\n');
  }
  ~PppdFakeRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PppdFakeRoot(const PppdFakeRoot&) = delete;
  PppdFakeRoot& operator=(const PppdFakeRoot&) = delete;

  bool valid() const { return !root_.empty(); }
  std::filesystem::path path(std::string_view relative) const { return root_ / relative; }

  // Roots in the tree; pon at <tree>/pon, absent until written; pppd installed at <tree>/pppd.
  PppdOptions options() const {
    PppdOptions o;
    o.procRoot = path("proc").string();
    o.runRoot = path("run").string();
    o.sysRoot = path("sys").string();
    o.pon = path("pon").string();
    o.programs = {path("pppd").string()};
    return o;
  }

  // A process as /proc/<pid>/comm, status, stat and cmdline show it, and as the last PID handed out
  // in /proc/loadavg; a pppd by default runs "pppd call provider".
  void addProcess(pid_t pid, std::string_view name, std::uint64_t startTime,
                  std::vector<std::string> arguments = {}, char state = 'S') {
    if (arguments.empty()) {
      arguments = name == "pppd" ? std::vector<std::string>{"/usr/sbin/pppd", "call", "provider"}
                                 : std::vector<std::string>{std::string(name)};
    }
    const auto dir = processDir(pid);
    std::filesystem::create_directories(dir);
    std::string stat = std::to_string(pid) + " (" + std::string(name) + ") " + state + " 1 " +
                       std::to_string(pid) + ' ' + std::to_string(pid) +
                       " 0 -1 4194560 120 0 0 0 3 2 0 0 20 0 1 0 " + std::to_string(startTime) +
                       " 2342912 410 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0\n";
    write(dir / "stat", stat);
    write(dir / "comm", std::string(name) + "\n");
    write(dir / "status",
          "Name:\t" + std::string(name) + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" +
              std::to_string(pid) + "\nNgid:\t0\nPid:\t" + std::to_string(pid) + "\n");
    std::string line;
    for (const auto& a : arguments) line += a + '\0';
    write(dir / "cmdline", line);
    write(path("proc/loadavg"), "0.08 0.03 0.01 1/180 " + std::to_string(pid) + "\n");
  }
  // A thread of `process`, seen under its own ID: it has its process's name.
  void addThread(pid_t tid, pid_t process, std::string_view name, std::uint64_t startTime) {
    addProcess(tid, name, startTime);
    write(processDir(tid) / "status", "Name:\t" + std::string(name) + "\nTgid:\t" +
                                          std::to_string(process) + "\nPid:\t" +
                                          std::to_string(tid) + "\n");
  }
  void removeProcess(pid_t pid) { std::filesystem::remove_all(processDir(pid)); }

  // pppd's pid file for an interface: <run>/<if>.pid, or <run>/pppd/<if>.pid as pppd 2.5 has it.
  void writePidFile(std::string_view interface, pid_t pid, bool inPppdDir = false) {
    const auto dir = inPppdDir ? path("run/pppd") : path("run");
    std::filesystem::create_directories(dir);
    write(dir / (std::string(interface) + ".pid"), std::to_string(pid) + "\n");
  }
  void removePidFile(std::string_view interface) {
    std::filesystem::remove(path("run") / (std::string(interface) + ".pid"));
  }

  void setInterface(std::string_view interface, std::string_view flags) {
    const auto dir = path("sys/class/net") / interface;
    std::filesystem::create_directories(dir);
    write(dir / "flags", flags);
  }
  void removeInterface(std::string_view interface) {
    std::filesystem::remove_all(path("sys/class/net") / interface);
  }

  // Puts a directory where the file was: reading it fails, even for root.
  void makeUnreadable(std::string_view relative) {
    std::filesystem::remove(path(relative));
    std::filesystem::create_directories(path(relative));
  }

 private:
  std::filesystem::path processDir(pid_t pid) const { return path("proc") / std::to_string(pid); }
  static void write(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }

  std::filesystem::path root_;
};

}  // namespace varnel::test
