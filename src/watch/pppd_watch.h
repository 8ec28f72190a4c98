// The pppd watch on inotify and rtnetlink, read when the event loop of the thread that made it
// sees news. Watched, each costing nothing while nothing happens:
// - each program's directory, for the program installed or removed, and the program itself,
//   which an exec opens;
// - the run directory, for pid files and pppd's database (pppd2.tdb, which every pppd opens as
//   it starts, also below pppd/ from pppd 2.5 on), and its lock/ and pppd/ directories once they
//   exist, for lock files and pid files;
// - the kernel's link messages, of which only those about ppp interfaces are news.
// Only news of what concerns pppd is passed on, so the other programs and files beside them wake
// nothing.
//
// The thread that calls watch() needs a Qt event loop; it is the one `changed` is called on.
#pragma once

#include <sys/inotify.h>

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "watch/pppd_remote_access.h"

namespace varnel {

class SystemPppdWatch final : public PppdWatch {
 public:
  SystemPppdWatch() = default;
  ~SystemPppdWatch() override;
  SystemPppdWatch(const SystemPppdWatch&) = delete;
  SystemPppdWatch& operator=(const SystemPppdWatch&) = delete;

  bool watch(const PppdWatchPaths& paths, std::function<void(bool watching)> changed) override;

 private:
  enum class Interest : std::uint8_t { Program, Run, Lock, PppdDir, Opened };
  struct Target {
    std::string path;
    Interest interest;
    bool required;  // without it, the watch no longer tells of everything
    int watch = -1;
    std::string name;  // of a program, in its directory
  };

  // Adds the watch of each target that exists and is not yet watched (again after it was
  // replaced); false when a required one cannot be watched.
  bool arm();
  bool concerns(const Target& target, const inotify_event& event) const;
  // Reads every pending event; tells once of those that concern pppd.
  void readInotify();
  void readLinks();
  void close();

  int inotify_ = -1;
  int links_ = -1;
  std::vector<Target> targets_;
  std::function<void(bool)> changed_;
  std::unique_ptr<QSocketNotifier> inotifyNotifier_;
  std::unique_ptr<QSocketNotifier> linkNotifier_;
  bool watching_ = false;
};

}  // namespace varnel
