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
#include <string>
#include <vector>

#include "watch/pppd_files.h"
#include "watch/pppd_launcher.h"
#include "watch/pppd_process_table.h"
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
  // Tells of a pppd installed at `programs` or removed. Without one, or where it cannot watch,
  // the watcher looks every PppdAbsentIntervalMs while no pppd can run.
  std::unique_ptr<InstallWatch> installWatch;
  // What the files are read through, and what starts pon; each must outlive the backend.
  PppdFiles* files = nullptr;
  Launcher* launcher = nullptr;
  // Sends a signal; 0, or the errno of the refusal.
  std::function<int(pid_t pid, int signal)> sendSignal = {};
};

// How often the watcher looks while no pppd is installed and no install watch tells of one: often
// enough to take up the watch soon after one is.
inline constexpr std::uint32_t PppdAbsentIntervalMs = 10000;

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
  // Kept for the install watch, which tells of a pppd installed or removed; false all the same,
  // since a pppd that starts is seen only by looking.
  bool setChangeListener(ChangeListener* listener) override;
  // WatchIntervalMs while a pppd runs or can be run, or a pon of ours is still to be reaped; else
  // NoTimedLook while the install watch tells the listener of an install, and
  // PppdAbsentIntervalMs where it cannot.
  std::uint32_t pollIntervalMs() override;

 private:
  Enumeration enumerateLocked();
  bool canDialLocked();
  // The install watch's news: the monitor's thread.
  void installChanged(bool watching);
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
  bool installWatched_ = false;  // every program's path is watched
  // The interface last found, and whose it is.
  ConnectionHandle interfaceLink_ = 0;
  std::string interface_;
  std::vector<std::string> names_;
  std::string text_;
  // Last, so that it is gone before what its news reaches.
  std::unique_ptr<InstallWatch> installWatch_;
};

}  // namespace varnel
