#include "watch/pppd_install_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QObject>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <utility>

namespace varnel {

namespace {

// An entry made, renamed in (as dpkg installs), removed or renamed away; the directory itself
// moved. Its deletion, or its file system unmounted, ends the watch with IN_IGNORED.
constexpr std::uint32_t Events =
    IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

InotifyInstallWatch::~InotifyInstallWatch() {
  close();
}

void InotifyInstallWatch::close() {
  notifier_.reset();  // before its descriptor goes
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  programs_.clear();
}

bool InotifyInstallWatch::watch(const std::vector<std::string>& programs,
                                std::function<void(bool watching)> changed) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  for (const std::string& program : programs) {
    const std::filesystem::path path(program);
    // One directory named twice (/sbin is /usr/sbin) gives the same watch twice.
    const int watch = inotify_add_watch(fd_, path.parent_path().c_str(), Events);
    if (watch < 0) {
      close();
      return false;
    }
    programs_.push_back({watch, path.filename().string()});
  }
  changed_ = std::move(changed);
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { read(); });
  watching_ = true;
  return true;
}

void InotifyInstallWatch::read() {
  alignas(inotify_event) char buffer[4096];
  bool news = false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto concerns = [event](const Program& p) {
        return p.watch == event->wd && (event->len == 0 || p.name == event->name);
      };
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        news = true;  // events lost: one of them may have been an install
      } else if ((event->mask & (IN_IGNORED | IN_MOVE_SELF)) != 0) {
        // The directory is gone or elsewhere: what is at the path is no longer watched.
        if (std::any_of(programs_.begin(), programs_.end(), concerns)) {
          watching_ = false;
          news = true;
        }
      } else if (event->len != 0 && std::any_of(programs_.begin(), programs_.end(), concerns)) {
        news = true;
      }
    }
  }
  if (news && changed_) changed_(watching_);
}

}  // namespace varnel
