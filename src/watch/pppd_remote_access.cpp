#include "watch/pppd_remote_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "watch/pppd_values.h"

namespace varnel {

namespace {

// Reads a whole small file; 0, or the errno.
int readFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  out.clear();
  char chunk[4096];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      if (n < 0) error = errno;
      break;
    }
  }
  ::close(fd);
  return error;
}

// Calls `each` with the name of every entry of a directory; false when it cannot be read.
template <class Each>
bool listDirectory(const std::string& path, std::vector<char>& buffer, Each each) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
      each(std::string_view(entry->d_name));
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return ok;
}

std::string processFile(const std::string& procRoot, pid_t pid, const char* name) {
  return procRoot + '/' + std::to_string(pid) + '/' + name;
}

bool gone(int error) {
  return error == ENOENT || error == ESRCH;
}

int killProcess(pid_t pid, int signal) {
  return ::kill(pid, signal) == 0 ? 0 : errno;
}

void startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList list;
  for (const auto& a : arguments) list << QString::fromStdString(a);
  QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace

PppdRemoteAccess::PppdRemoteAccess(PppdOptions options) : options_(std::move(options)) {
  if (!options_.sendSignal) options_.sendSignal = killProcess;
  if (!options_.startProgram) options_.startProgram = startDetached;
  dirBuffer_.resize(32 * 1024);
  installWatch_ = std::move(options_.installWatch);
  if (installWatch_) {
    installWatched_ = installWatch_->watch(options_.programs,
                                           [this](bool watching) { installChanged(watching); });
  }
}

void PppdRemoteAccess::installChanged(bool watching) {
  ChangeListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    installWatched_ = watching;
    listener = changeListener_;
  }
  if (listener != nullptr) listener->remoteChanged();
}

bool PppdRemoteAccess::setChangeListener(ChangeListener* listener) {
  std::lock_guard lock(mutex_);
  changeListener_ = listener;
  return false;
}

Enumeration PppdRemoteAccess::enumerate() {
  std::lock_guard lock(mutex_);
  return enumerateLocked();
}

std::uint32_t PppdRemoteAccess::pollIntervalMs() {
  std::lock_guard lock(mutex_);
  const bool pppdRuns = std::any_of(processes_.begin(), processes_.end(),
                                    [](const Process& p) { return p.kind != Kind::Other; });
  const bool installed =
      std::any_of(options_.programs.begin(), options_.programs.end(),
                  [](const std::string& program) { return access(program.c_str(), F_OK) == 0; });
  if (pppdRuns || installed) return WatchIntervalMs;
  // Untimed only while there is someone to tell.
  return installWatched_ && changeListener_ != nullptr ? NoTimedLook : PppdAbsentIntervalMs;
}

bool PppdRemoteAccess::listPids() {
  pids_.clear();
  const bool listed = listDirectory(options_.procRoot, dirBuffer_, [this](std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) pids_.push_back(pid);
  });
  // The kernel lists them in order; a plain directory need not.
  if (!std::is_sorted(pids_.begin(), pids_.end())) std::sort(pids_.begin(), pids_.end());
  return listed;
}

bool PppdRemoteAccess::classify(pid_t pid, Process& process) {
  process = Process{pid};
  // The name alone first: it is far cheaper for the kernel to give than the stat line, and most
  // processes are not pppd.
  const int nameError = readFile(processFile(options_.procRoot, pid, "comm"), text_);
  if (gone(nameError)) return false;
  if (nameError != 0 || text_ != "pppd\n") return true;

  // A PID read because it was handed out may be a thread's, which shares its process's name.
  const int statusError = readFile(processFile(options_.procRoot, pid, "status"), text_);
  if (gone(statusError)) return false;
  const auto group = statusError == 0 ? pppd::parseThreadGroup(text_) : std::nullopt;
  if (group && *group != pid) return false;

  const int error = readFile(processFile(options_.procRoot, pid, "stat"), text_);
  if (gone(error)) return false;
  const auto stat = error == 0 ? pppd::parseStat(text_) : std::nullopt;
  if (!stat || !pppd::isPppd(*stat) || pppd::hasEnded(*stat)) return true;
  process.startTime = stat->startTime;

  const int lineError = readFile(processFile(options_.procRoot, pid, "cmdline"), text_);
  if (gone(lineError)) return false;
  if (lineError != 0) {
    unreadable_ = true;
    return false;  // not remembered: read again next time
  }
  process.kind = pppd::loadsNetworkManagerPlugin(text_) ? Kind::NetworkManagers : Kind::Link;
  return true;
}

std::optional<pid_t> PppdRemoteAccess::lastPid() {
  if (readFile(options_.procRoot + "/loadavg", text_) != 0) return std::nullopt;
  return pppd::parseLastPid(text_);
}

Enumeration PppdRemoteAccess::enumerateLocked() {
  const auto last = lastPid();
  const bool wrapped = last && *last < lastPid_;
  if (!scanned_ || !last || wrapped || looksSinceListing_ >= PppdListingEvery || !update(*last)) {
    // Past the wrap, a PID that was another program's may be a new process's.
    if (wrapped) std::erase_if(processes_, [](const Process& p) { return p.kind == Kind::Other; });
    if (!scan()) {
      scanned_ = false;
      return {unreadable_ ? PppdError::Unreadable : PppdError::Unavailable, 0, 0};
    }
    lastPid_ = last.value_or(0);
    scanned_ = last.has_value();
    looksSinceListing_ = 0;
  } else {
    ++looksSinceListing_;
  }
  std::erase_if(processes_, [this](const Process& p) {
    return p.kind == Kind::Link && !runs(pppd::handleOf(p.pid, p.startTime));
  });

  Enumeration result;
  for (const Process& p : processes_) {
    if (p.kind != Kind::Link) continue;
    const ConnectionHandle handle = pppd::handleOf(p.pid, p.startTime);
    if (result.count == 0 || handle < result.first) result.first = handle;
    ++result.count;
  }
  if (result.count > MaxDialUpConnections) return {PppdError::TooManyConnections, 0, 0};
  return result;
}

bool PppdRemoteAccess::update(pid_t last) {
  if (last - lastPid_ > PppdProbeLimit) return false;
  unreadable_ = false;
  for (pid_t pid = lastPid_ + 1; pid <= last; ++pid) {
    Process process;
    if (!classify(pid, process)) {
      if (unreadable_) return false;
      continue;  // a thread, or a process, that has already ended
    }
    if (process.kind == Kind::Other) process.looksLeft = PppdFreshLooks;
    const auto at = std::lower_bound(processes_.begin(), processes_.end(), pid,
                                     [](const Process& p, pid_t wanted) { return p.pid < wanted; });
    if (at != processes_.end() && at->pid == pid) {
      *at = process;
    } else {
      processes_.insert(at, process);
    }
  }
  for (auto it = processes_.begin(); it != processes_.end();) {
    if (it->looksLeft != 0 && --it->looksLeft == 0 && !classify(it->pid, *it)) {
      if (unreadable_) return false;
      it = processes_.erase(it);
    } else {
      ++it;
    }
  }
  lastPid_ = last;
  return true;
}

bool PppdRemoteAccess::scan() {
  unreadable_ = false;
  if (!listPids()) return false;
  next_.clear();
  auto old = processes_.begin();
  for (const pid_t pid : pids_) {
    while (old != processes_.end() && old->pid < pid) ++old;
    Process process;
    if (old != processes_.end() && old->pid == pid) {
      process = *old;
      // The one look again at a process seen as another program, once it has had time to exec.
      if (process.looksLeft != 0 && --process.looksLeft == 0 && !classify(pid, process)) continue;
    } else {
      if (!classify(pid, process)) continue;
      if (process.kind == Kind::Other) process.looksLeft = PppdFreshLooks;
    }
    next_.push_back(process);
  }
  processes_.swap(next_);
  return !unreadable_;
}

std::vector<PppdRemoteAccess::Process>::iterator PppdRemoteAccess::cached(ConnectionHandle handle) {
  const pid_t pid = pppd::pidOf(handle);
  const auto it = std::lower_bound(processes_.begin(), processes_.end(), pid,
                                   [](const Process& p, pid_t wanted) { return p.pid < wanted; });
  if (it == processes_.end() || it->pid != pid || it->startTime != pppd::startTimeOf(handle)) {
    return processes_.end();
  }
  return it;
}

bool PppdRemoteAccess::runs(ConnectionHandle handle) {
  const pid_t pid = pppd::pidOf(handle);
  if (pid <= 0 || readFile(processFile(options_.procRoot, pid, "stat"), text_) != 0) return false;
  const auto stat = pppd::parseStat(text_);
  return stat && pppd::isPppd(*stat) && !pppd::hasEnded(*stat) &&
         stat->startTime == pppd::startTimeOf(handle);
}

bool PppdRemoteAccess::stillRuns(ConnectionHandle handle) {
  if (runs(handle)) return true;
  // Whatever holds the PID now is read afresh by the next look.
  if (const auto gone = cached(handle); gone != processes_.end()) {
    processes_.erase(gone);
    scanned_ = false;
  }
  return false;
}

bool PppdRemoteAccess::pidFileNames(const std::string& interface, pid_t pid) {
  for (const char* dir : {"/", "/pppd/"}) {
    if (readFile(options_.runRoot + dir + interface + ".pid", text_) == 0 &&
        pppd::parsePidFile(text_) == pid) {
      return true;
    }
  }
  return false;
}

std::string PppdRemoteAccess::interfaceOf(ConnectionHandle handle) {
  const pid_t pid = pppd::pidOf(handle);
  const auto it = cached(handle);
  Process* link = it == processes_.end() ? nullptr : &*it;
  if (link && link->interface[0] != '\0' && pidFileNames(link->interface, pid)) {
    return link->interface;
  }

  std::string found;
  listDirectory(options_.sysRoot + "/class/net", dirBuffer_, [&](std::string_view name) {
    if (!found.empty() || name.empty() || name[0] == '.' ||
        name.size() >= sizeof(Process::interface)) {
      return;
    }
    const std::string candidate(name);
    if (pidFileNames(candidate, pid)) found = candidate;
  });
  if (link) {
    std::memset(link->interface, 0, sizeof link->interface);
    found.copy(link->interface, sizeof link->interface - 1);  // fits: checked above
  }
  return found;
}

ConnectionStatus PppdRemoteAccess::status(ConnectionHandle handle) {
  std::lock_guard lock(mutex_);
  if (!stillRuns(handle)) return {PppdError::NoSuchConnection, false};
  const std::string interface = interfaceOf(handle);
  if (interface.empty()) return {0, false};  // still dialling
  if (readFile(options_.sysRoot + "/class/net/" + interface + "/flags", text_) != 0) {
    return {PppdError::StatusUnreadable, false};
  }
  const auto up = pppd::interfaceUp(text_);
  if (!up) return {PppdError::StatusUnreadable, false};
  return {0, *up};
}

void PppdRemoteAccess::hangUp(ConnectionHandle handle) {
  int refusal = 0;
  HangUpListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Checked just before, so that a PID handed out again is never signalled.
    if (!stillRuns(handle)) return;
    refusal = options_.sendSignal(pppd::pidOf(handle), SIGTERM);
    listener = listener_;
  }
  if (refusal == 0 || refusal == ESRCH || listener == nullptr) return;
  listener->hangUpRefused(handle, std::system_category().message(refusal));
}

void PppdRemoteAccess::attemptConnect() {
  {
    std::lock_guard lock(mutex_);
    if (::access(options_.pon.c_str(), X_OK) != 0) return;
    // A second pppd for the same peer would only fight the first for its device.
    const Enumeration e = enumerateLocked();
    if (e.rc != 0 || e.count != 0) return;
  }
  options_.startProgram(options_.pon, {});
}

void PppdRemoteAccess::setHangUpListener(HangUpListener* listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
}

}  // namespace varnel
