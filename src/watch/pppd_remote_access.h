// The dial-up links that pppd runs without NetworkManager (started by pon, a systemd unit or by
// hand): which are there comes from the process table, the rest from pppd's and the kernel's
// files.
//
// - It is connected once its interface is up: the interface whose pid file (<run>/<if>.pid, or
//   <run>/pppd/<if>.pid from pppd 2.5 on) holds the process's PID, with IFF_UP in
//   <sys>/class/net/<if>/flags. pppd writes that file once the interface exists; before that the
//   link is dialling.
// - The first link is the oldest by start time.
// - Hanging up sends SIGTERM, as poff does; connecting runs pon with no arguments, which dials
//   the default peer, <etc>/ppp/peers/provider: only when that is configured.
//
// While no pppd runs, no timed look is needed where a watch tells of what a starting pppd does:
// its program is run (an exec opens the file), it opens its database in <run>, takes its device's
// lock in <run>/lock, writes its pid files, and its interface comes and goes. Each piece of news
// brings a look and a few quick ones after it, since a process just run may not have taken
// pppd's name yet. Where the watch cannot tell, a pppd installed is looked for within a second,
// and one running every 200 ms.
//
// Any thread; calls are serialised. The watch's news comes on the thread that owns the backend,
// and goes from there to the change listener.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "watch/pppd_files.h"
#include "watch/pppd_launcher.h"
#include "watch/pppd_process_table.h"
#include "watch/remote_access.h"

namespace varnel {

// Where a pppd shows itself: the paths it may be run from, and the directory of its pid files,
// its database and (below it, in lock/) its devices' lock files.
struct PppdWatchPaths {
  std::vector<std::string> programs;
  std::string runRoot;
};

// Tells the backend when to look, so that it need not look on the clock: a program appearing at
// one of the paths, going from one or being run; and pppd's files in the run directory and its
// interfaces changing.
class PppdWatch {
 public:
  virtual ~PppdWatch() = default;
  // From then on calls `changed` after each piece of news, on the thread that owns the watch,
  // with whether all of it is still watched. False when some cannot be watched: a directory is
  // missing, or the system's limit on watches is reached. Called once.
  virtual bool watch(const PppdWatchPaths& paths, std::function<void(bool watching)> changed) = 0;
};

// Left empty, the watch is none and the files, the launcher and the signals are the system's.
struct PppdOptions {
  // Where the kernel's and pppd's files are; elsewhere only in tests.
  std::string procRoot = "/proc";
  std::string runRoot = "/run";
  std::string sysRoot = "/sys";
  std::string etcRoot = "/etc";
  std::string pon = "/usr/bin/pon";
  // Where a pppd may be run from. While none of them exists and no pppd runs, no link can
  // appear, and the watcher needs to look only when one is installed.
  std::vector<std::string> programs = {"/usr/sbin/pppd", "/sbin/pppd", "/usr/local/sbin/pppd"};
  // Tells of a pppd installed, run or showing itself in `runRoot`. Without one, or where it
  // cannot watch, the watcher looks every PppdSlowIntervalMs while a pppd is installed, and
  // every PppdAbsentIntervalMs while none is.
  std::unique_ptr<PppdWatch> watch;
  // What the files are read through, and what starts pon; each must outlive the backend.
  PppdFiles* files = nullptr;
  Launcher* launcher = nullptr;
  // Sends a signal; 0, or the errno of the refusal.
  std::function<int(pid_t pid, int signal)> sendSignal = {};
};

// How often the watcher looks while no pppd is installed and no watch tells of one: often enough
// to take up the watch soon after one is.
inline constexpr std::uint32_t PppdAbsentIntervalMs = 10000;
// How often while a pppd is installed and none runs, where no watch tells of one starting: the
// pause and the look after it stay within a second, so a link is seen within one.
inline constexpr std::uint32_t PppdSlowIntervalMs = 900;

class PppdRemoteAccess final : public RemoteAccess {
 public:
  explicit PppdRemoteAccess(PppdOptions options = {});

  Enumeration enumerate() override;
  ConnectionStatus status(ConnectionHandle handle) override;
  // SIGTERM to the link's pppd, when it is still the same process. The listener hears that it
  // was delivered, or of a refusal in the system's words.
  void hangUp(ConnectionHandle handle) override;
  // The interface whose pid file names the link's pppd; none while it is dialling or gone.
  std::optional<std::string> interfaceOf(ConnectionHandle handle) override;
  // Runs pon when there is something to dial (canDial) and no link of ours is up or dialling;
  // the listener hears of a pon that could not be started.
  void attemptConnect() override;
  // Whether this source has something to dial: pon can be run and the default peer exists.
  bool canDial();
  void setHangUpListener(HangUpListener* listener) override;
  // Kept for the watch's news; false all the same, since what a running pppd does (its ending
  // above all) is seen only by looking.
  bool setChangeListener(ChangeListener* listener) override;
  // WatchIntervalMs while a pppd runs, a pon of ours is still to be reaped, or news came within
  // the last PppdFreshLooks looks; else NoTimedLook while the watch tells the listener, and
  // PppdSlowIntervalMs (a pppd installed) or PppdAbsentIntervalMs (none) where it cannot.
  std::uint32_t pollIntervalMs() override;
  // The peer its command line calls, or else its interface (none while it dials).
  ConnectionName nameOf(ConnectionHandle handle) override;

 private:
  Enumeration enumerateLocked();
  bool canDialLocked();
  // The watch's news: the monitor's thread.
  void watchNews(bool watching);
  // The handle's pppd is still running, and is still the same process; the table forgets it
  // when it is not.
  bool stillRuns(ConnectionHandle handle);
  // The interface whose pid file holds the handle's PID, or empty while it has none.
  const std::string& linkInterface(ConnectionHandle handle);
  bool pidFileNames(const std::string& interface, pid_t pid);

  PppdOptions options_;
  SystemPppdFiles systemFiles_;
  SpawnLauncher spawnLauncher_;
  PppdFiles& files_;
  Launcher& launcher_;
  std::mutex mutex_;
  PppdProcessTable table_;
  HangUpListener* listener_ = nullptr;
  ChangeListener* changeListener_ = nullptr;
  bool watched_ = false;         // the watch tells of everything
  std::uint8_t quickLooks_ = 0;  // left after the last news
  // The interface last found, and whose it is.
  ConnectionHandle interfaceLink_ = 0;
  std::string interface_;
  std::vector<std::string> names_;
  std::string text_;
  // Last, so that it is gone before what its news reaches.
  std::unique_ptr<PppdWatch> watch_;
};

}  // namespace varnel
