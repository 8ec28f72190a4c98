// The install watch on inotify: a watch on each program's directory, read when the event loop of
// the thread that made it sees news. Only news of entries named as the programs is passed on, so
// the other packages installed beside them wake nothing.
//
// The thread that calls watch() needs a Qt event loop; it is the one `changed` is called on.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watch/pppd_remote_access.h"

namespace varnel {

class InotifyInstallWatch final : public InstallWatch {
 public:
  InotifyInstallWatch() = default;
  ~InotifyInstallWatch() override;
  InotifyInstallWatch(const InotifyInstallWatch&) = delete;
  InotifyInstallWatch& operator=(const InotifyInstallWatch&) = delete;

  bool watch(const std::vector<std::string>& programs,
             std::function<void(bool watching)> changed) override;

 private:
  struct Program {
    int watch = -1;  // the directory's
    std::string name;
  };

  // Reads every pending event; tells once of those that concern the programs.
  void read();
  void close();

  int fd_ = -1;
  std::vector<Program> programs_;
  std::function<void(bool)> changed_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool watching_ = false;
};

}  // namespace varnel
