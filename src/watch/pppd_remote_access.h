// The dial-up links that pppd runs without NetworkManager (started by pon, a systemd unit or by
// hand), read from the kernel's and pppd's own files.
//
// - A link is a running process named pppd whose command line does not load NetworkManager's
//   plugin; NetworkManager's own pppd links are seen through NetworkManager.
// - It is connected once its interface is up: the interface whose pid file (<run>/<if>.pid, or
//   <run>/pppd/<if>.pid from pppd 2.5 on) holds the process's PID, with IFF_UP in
//   <sys>/class/net/<if>/flags. pppd writes that file once the interface exists; before that the
//   link is dialling.
// - The first link is the oldest by start time.
// - Hanging up sends SIGTERM, as poff does; connecting runs pon with no arguments, which dials
//   the default peer.
//
// The poll stays cheap. Whether a process is a link of ours can change only when it starts (or
// execs), so each process is read once and remembered. The last PID the kernel handed out (the
// end of <proc>/loadavg) tells which PIDs are new since the last look, and a poll reads just
// those: while nothing starts it reads only its links' stat files, then the first link's pid file
// and interface flags. The whole list of processes is read at the start, after a burst of starts,
// when the PIDs wrap, and every 30 s to forget what has ended.
//
// While no pppd runs and none is installed, no timed look is needed: an install watch on the
// programs' directories tells the watcher when one appears. A pppd run meanwhile from anywhere
// else is seen only by a look that something else brings about (NetworkManager's changes); one
// already running at the first look is seen by it.
//
// Any thread; calls are serialised. The install watch's news comes on the thread that owns the
// backend, and goes from there to the change listener.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "watch/remote_access.h"

namespace varnel {

// Tells when a program appears at one of a few paths or goes from one, so that the backend need
// not look for it.
class InstallWatch {
 public:
  virtual ~InstallWatch() = default;
  // Watches for each of `programs` appearing or going; from then on calls `changed` after each
  // time, on the thread that owns the watch, with whether every one is still watched. False when
  // one cannot be watched: its directory is missing, or the system's limit on watches is reached.
  // Called once.
  virtual bool watch(const std::vector<std::string>& programs,
                     std::function<void(bool watching)> changed) = 0;
};

// Left empty, the watch is none and the functions are the system's own.
struct PppdOptions {
  // Where the kernel's and pppd's files are; elsewhere only in tests.
  std::string procRoot = "/proc";
  std::string runRoot = "/run";
  std::string sysRoot = "/sys";
  std::string pon = "/usr/bin/pon";
  // Where a pppd may be run from. While none of them exists and no pppd runs, no link can
  // appear, and the watcher needs to look only when one is installed.
  std::vector<std::string> programs = {"/usr/sbin/pppd", "/sbin/pppd", "/usr/local/sbin/pppd"};
  // Tells of a pppd installed at `programs` or removed. Without one, or where it cannot watch,
  // the watcher looks every PppdAbsentIntervalMs while no pppd can run.
  std::unique_ptr<InstallWatch> installWatch;
  // Sends a signal; 0, or the errno of the refusal.
  std::function<int(pid_t pid, int signal)> sendSignal = {};
  // Starts a program with these arguments, without a shell and without waiting for it.
  std::function<void(const std::string& program, const std::vector<std::string>& arguments)>
      startProgram = {};
};

// Return codes of enumerate() and status(); 0 is success.
namespace PppdError {
// The list of processes cannot be read.
inline constexpr std::uint32_t Unavailable = 1;
// A pppd's command line cannot be read, so whose link it is is not known.
inline constexpr std::uint32_t Unreadable = 2;
inline constexpr std::uint32_t TooManyConnections = 3;
// status(): the process has ended, or is another one now.
inline constexpr std::uint32_t NoSuchConnection = 4;
// status(): the interface's flags cannot be read.
inline constexpr std::uint32_t StatusUnreadable = 5;
}  // namespace PppdError

// A process seen to be another program is read once more this many polls later (about a
// second): a freshly forked child takes its program's name only when it execs (pon execs pppd;
// systemd's child is called "(pppd)" until then).
inline constexpr std::uint8_t PppdFreshLooks = 5;
// More PIDs handed out than this since the last look, and listing them all is cheaper than
// reading each.
inline constexpr pid_t PppdProbeLimit = 64;
// A full listing at least this often (30 s), to forget processes that have ended.
inline constexpr std::uint32_t PppdListingEvery = 150;
// How often the watcher looks while no pppd is installed and no install watch tells of one: often
// enough to take up the watch soon after one is.
inline constexpr std::uint32_t PppdAbsentIntervalMs = 10000;

class PppdRemoteAccess final : public RemoteAccess {
 public:
  explicit PppdRemoteAccess(PppdOptions options = {});

  Enumeration enumerate() override;
  ConnectionStatus status(ConnectionHandle handle) override;
  // SIGTERM to the link's pppd, when it is still the same process. A refusal goes to the
  // listener with the system's words for it.
  void hangUp(ConnectionHandle handle) override;
  // Runs pon when it exists and no link of ours is up or dialling.
  void attemptConnect() override;
  void setHangUpListener(HangUpListener* listener) override;
  // Kept for the install watch, which tells of a pppd installed or removed; false all the same,
  // since a pppd that starts is seen only by looking.
  bool setChangeListener(ChangeListener* listener) override;
  // WatchIntervalMs while a pppd runs or can be run; else NoTimedLook while the install watch
  // tells the listener of an install, and PppdAbsentIntervalMs where it cannot.
  std::uint32_t pollIntervalMs() override;

 private:
  enum class Kind : std::uint8_t { Other, Link, NetworkManagers };
  struct Process {
    pid_t pid = 0;
    Kind kind = Kind::Other;
    std::uint8_t looksLeft = 0;   // polls until another program is read once more
    std::uint64_t startTime = 0;  // of a pppd
    char interface[16] = {};      // the interface last found for a link, or empty
  };

  Enumeration enumerateLocked();
  // The install watch's news: the monitor's thread.
  void installChanged(bool watching);
  std::optional<pid_t> lastPid();
  // Reads the PIDs handed out since the last look, and the processes due for their second look;
  // false when a full scan is needed instead.
  bool update(pid_t last);
  // Lists the processes and reads those not yet known; false when the list cannot be read or a
  // pppd's command line cannot (unreadable_).
  bool scan();
  bool listPids();
  // Reads a process not yet known; false when it has gone, or when it is a pppd whose command
  // line cannot be read (which sets unreadable_).
  bool classify(pid_t pid, Process& process);
  // The remembered process behind a handle, or the end.
  std::vector<Process>::iterator cached(ConnectionHandle handle);
  // The handle's pppd is still running, and is still the same process.
  bool runs(ConnectionHandle handle);
  // The same, and forgets the process when it is not.
  bool stillRuns(ConnectionHandle handle);
  // The interface whose pid file holds the handle's PID, or empty while it has none.
  std::string interfaceOf(ConnectionHandle handle);
  bool pidFileNames(const std::string& interface, pid_t pid);

  PppdOptions options_;
  std::mutex mutex_;
  HangUpListener* listener_ = nullptr;
  ChangeListener* changeListener_ = nullptr;
  bool installWatched_ = false;     // every program's path is watched
  std::vector<Process> processes_;  // by PID
  std::vector<Process> next_;
  std::vector<pid_t> pids_;
  std::vector<char> dirBuffer_;
  std::string text_;
  bool unreadable_ = false;
  bool scanned_ = false;  // processes_ holds every process up to lastPid_
  pid_t lastPid_ = 0;
  std::uint32_t looksSinceListing_ = 0;
  // Last, so that it is gone before what its news reaches.
  std::unique_ptr<InstallWatch> installWatch_;
};

}  // namespace varnel
