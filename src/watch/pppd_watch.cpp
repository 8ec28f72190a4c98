#include "watch/pppd_watch.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QObject>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <utility>

#include "watch/pppd_values.h"

namespace varnel {

namespace {

// An entry made, written (a pid file has its PID only once closed), renamed in (as dpkg
// installs), removed or renamed away; the directory itself moved. Its deletion, or its file
// system unmounted, ends the watch with IN_IGNORED.
constexpr std::uint32_t DirectoryEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE |
                                          IN_MOVED_FROM | IN_MOVE_SELF | IN_ONLYDIR;

constexpr std::string_view Database = "pppd2.tdb";

// The kernel drops every link message but those of a ppp interface, so that other interfaces'
// changes (a Wi-Fi scan, a container's veth) wake no one. The first message's ifi_type, which
// follows the 16-byte header and two bytes of family, is in host order, and the filter loads
// it in network order.
bool dropOtherInterfaces(int socket) {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, NLMSG_HDRLEN + 2),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htons(ARPHRD_PPP), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0xffffffff),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  return setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// Link messages on an unprivileged socket; -1 where there are none to have.
int openLinkMessages() {
  const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (s < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  dropOtherInterfaces(s);  // without it, readLinks() still passes on only ppp news
  return s;
}

}  // namespace

SystemPppdWatch::~SystemPppdWatch() {
  close();
}

void SystemPppdWatch::close() {
  inotifyNotifier_.reset();  // before their descriptors go
  linkNotifier_.reset();
  if (inotify_ >= 0) ::close(inotify_);
  if (links_ >= 0) ::close(links_);
  inotify_ = -1;
  links_ = -1;
  targets_.clear();
}

bool SystemPppdWatch::watch(const PppdWatchPaths& paths,
                            std::function<void(bool watching)> changed) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return false;
  for (const std::string& program : paths.programs) {
    const std::filesystem::path path(program);
    targets_.push_back(
        {path.parent_path().string(), Interest::Program, true, -1, path.filename().string()});
    targets_.push_back({program, Interest::Opened, false, -1, {}});
  }
  const std::string& run = paths.runRoot;
  targets_.push_back({run, Interest::Run, true, -1, {}});
  targets_.push_back({run + '/' + std::string(Database), Interest::Opened, false, -1, {}});
  targets_.push_back({run + "/lock", Interest::Lock, false, -1, {}});
  targets_.push_back({run + "/pppd", Interest::PppdDir, false, -1, {}});
  targets_.push_back({run + "/pppd/" + std::string(Database), Interest::Opened, false, -1, {}});
  if (!arm()) {
    close();
    return false;
  }
  changed_ = std::move(changed);
  inotifyNotifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
  QObject::connect(inotifyNotifier_.get(), &QSocketNotifier::activated, inotifyNotifier_.get(),
                   [this] { readInotify(); });
  links_ = openLinkMessages();
  if (links_ >= 0) {
    linkNotifier_ = std::make_unique<QSocketNotifier>(links_, QSocketNotifier::Read);
    QObject::connect(linkNotifier_.get(), &QSocketNotifier::activated, linkNotifier_.get(),
                     [this] { readLinks(); });
  }
  watching_ = true;
  return true;
}

bool SystemPppdWatch::arm() {
  bool all = true;
  for (Target& t : targets_) {
    const std::uint32_t events = t.interest == Interest::Opened ? IN_OPEN : DirectoryEvents;
    // Added to what is there: one directory can be two targets (/sbin is /usr/sbin), and a
    // target already watched keeps its watch. A file replaced gets a watch of its own.
    t.watch = inotify_add_watch(inotify_, t.path.c_str(), events | IN_MASK_ADD);
    if (t.watch < 0 && t.required) all = false;
  }
  return all;
}

bool SystemPppdWatch::concerns(const Target& t, const inotify_event& event) const {
  if (t.watch != event.wd) return false;
  const std::string_view name = event.len != 0 ? std::string_view(event.name) : "";
  switch (t.interest) {
    case Interest::Program:
      return name == t.name;
    case Interest::Run:
      return name.ends_with(".pid") || name == Database || name == "lock" || name == "pppd";
    case Interest::Lock:
      return name.starts_with("LCK..");
    case Interest::PppdDir:
      return !name.empty();
    case Interest::Opened:
      return (event.mask & IN_OPEN) != 0;
  }
  return false;
}

void SystemPppdWatch::readInotify() {
  alignas(inotify_event) char buffer[4096];
  bool news = false;
  for (;;) {
    const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto concerned = [&](const Target& t) { return concerns(t, *event); };
      const auto watched = [&](const Target& t) { return t.watch == event->wd; };
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        news = true;  // events lost: one of them may have been pppd's
      } else if ((event->mask & (IN_IGNORED | IN_MOVE_SELF)) != 0) {
        // Gone or elsewhere: armed again below if something is at its path now.
        news = news || std::any_of(targets_.begin(), targets_.end(), watched);
      } else if (std::any_of(targets_.begin(), targets_.end(), concerned)) {
        news = true;
      }
    }
  }
  if (!news) return;
  watching_ = arm();
  if (changed_) changed_(watching_);
}

void SystemPppdWatch::readLinks() {
  alignas(nlmsghdr) char buffer[16384];
  bool news = false;
  for (;;) {
    const ssize_t n = ::recv(links_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // ENOBUFS: messages were lost, one of them perhaps a ppp interface's.
    if (n < 0 && errno == ENOBUFS) {
      news = true;
      continue;
    }
    if (n <= 0) break;
    if (pppd::tellsOfPppInterface(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      news = true;
    }
  }
  if (news && changed_) changed_(watching_);
}

}  // namespace varnel
