// The machine's processes as far as pppd links go, read through PppdFiles and remembered.
//
// A link is a running process named pppd with effective uid 0 (a real pppd is setuid root or
// started by root; another user's process, or one that only renamed itself, is not one) whose
// command line does not load NetworkManager's plugin: NetworkManager's own pppd links are seen
// through NetworkManager.
//
// A look stays cheap. Whether a process is a link can change only when it starts (or execs), so
// each process is read once and remembered. The last PID the kernel handed out (the end of
// <proc>/loadavg) tells which PIDs are new since the last look, and a look reads just those and
// its links' stat files. The whole list of processes is read at the first look, after a burst of
// starts, when the PIDs wrap, and every PppdListingEvery looks to forget what has ended.
//
// A pppd caught in its exec has its new name but its command line is not laid out yet (it reads
// empty), so whether it is NetworkManager's cannot be told: it is no link, and is read again at
// each look until its command line is there.
//
// What is known of a process from elsewhere (that it has ended, or its PID names another one
// now) goes in through forget(), and the next look reads it afresh.
//
// Not thread-safe: its owner serialises the calls.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "watch/pppd_files.h"
#include "watch/remote_access.h"

namespace varnel {

// A process seen to be another program is read once more this many looks later (about a
// second): a freshly forked child takes its program's name only when it execs (pon execs pppd;
// systemd's child is called "(pppd)" until then).
inline constexpr std::uint8_t PppdFreshLooks = 5;
// More PIDs handed out than this since the last look, and listing them all is cheaper than
// reading each.
inline constexpr pid_t PppdProbeLimit = 64;
// A full listing at least this often (30 s at the watcher's pace), to forget processes that have
// ended.
inline constexpr std::uint32_t PppdListingEvery = 150;

class PppdProcessTable {
 public:
  PppdProcessTable(PppdFiles& files, std::string procRoot);

  // Brings the table up to date; 0, or the RemoteError of why it could not be read. With
  // `rereadFresh`, the processes still due their second read are read again at this look too.
  std::uint32_t look(bool rereadFresh = false);
  // The links the last successful look found, by PID.
  const std::vector<ConnectionHandle>& links() const { return links_; }
  // Whether the last look found any pppd, NetworkManager's and one caught in its exec included.
  bool pppdRuns() const;
  // Whether the handle's pppd still runs and is still the same process; reads its stat file.
  bool runs(ConnectionHandle handle);
  // The handle's process has ended or its PID is another's now: forgets it, and has the next look
  // list every process, to read afresh whatever holds the PID.
  void forget(ConnectionHandle handle);
  // The peer the handle's command line dials, as read when its process was first seen; empty
  // where it names none, or the handle is not a link the table knows.
  std::string peerOf(ConnectionHandle handle) const;

 private:
  // MidExec: a pppd whose command line is not there yet, so whose it is cannot be told.
  enum class Kind : std::uint8_t { Other, Link, NetworkManagers, MidExec };
  struct Process {
    pid_t pid = 0;
    Kind kind = Kind::Other;
    std::uint8_t looksLeft = 0;   // looks until another program is read once more
    std::uint64_t startTime = 0;  // of a pppd
    std::string peer{};           // of a link
  };

  std::vector<Process>::const_iterator find(ConnectionHandle handle) const;
  std::optional<pid_t> lastPid();
  // Reads the PIDs handed out since the last look, and the processes due for their second look;
  // false when a full listing is needed instead.
  bool update(pid_t last);
  // Lists the processes and reads those not yet known; false when the list cannot be read or a
  // pppd cannot (unreadable_).
  bool scan();
  bool listPids();
  // Reads a process not yet known; false when it has gone, or when it is a pppd that cannot be
  // read (which sets unreadable_).
  bool classify(pid_t pid, Process& process);
  // Counts down a process seen as another program, and reads it again when due (or rereadFresh_);
  // reads one caught mid-exec again. False when it has gone, or is a pppd that cannot be read.
  bool refresh(Process& process);
  std::string processFile(pid_t pid, const char* name) const;

  PppdFiles& files_;
  std::string procRoot_;
  std::vector<Process> processes_;  // by PID
  std::vector<Process> next_;
  std::vector<ConnectionHandle> links_;
  std::vector<std::string> names_;
  std::vector<pid_t> pids_;
  std::string text_;
  bool unreadable_ = false;
  bool rereadFresh_ = false;  // during a look
  bool scanned_ = false;      // processes_ holds every process up to lastPid_
  pid_t lastPid_ = 0;
  std::uint32_t looksSinceListing_ = 0;
};

}  // namespace varnel
