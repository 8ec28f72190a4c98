#include "watch/pppd_process_table.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

#include "watch/pppd_values.h"

namespace varnel {

namespace {

bool gone(int error) {
  return error == ENOENT || error == ESRCH;
}

}  // namespace

PppdProcessTable::PppdProcessTable(PppdFiles& files, std::string procRoot)
    : files_(files), procRoot_(std::move(procRoot)) {}

std::string PppdProcessTable::processFile(pid_t pid, const char* name) const {
  return procRoot_ + '/' + std::to_string(pid) + '/' + name;
}

bool PppdProcessTable::pppdRuns() const {
  return std::any_of(processes_.begin(), processes_.end(),
                     [](const Process& p) { return p.kind != Kind::Other; });
}

bool PppdProcessTable::listPids() {
  pids_.clear();
  if (files_.list(procRoot_, names_) != 0) return false;
  for (const std::string& name : names_) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) pids_.push_back(pid);
  }
  // The kernel lists them in order; a plain directory need not.
  if (!std::is_sorted(pids_.begin(), pids_.end())) std::sort(pids_.begin(), pids_.end());
  return true;
}

bool PppdProcessTable::classify(pid_t pid, Process& process) {
  process = Process{pid};
  // The name alone first: it is far cheaper for the kernel to give than the stat line, and most
  // processes are not pppd.
  const int nameError = files_.read(processFile(pid, "comm"), text_);
  if (gone(nameError)) return false;
  if (nameError != 0 || text_ != "pppd\n") return true;

  const int statusError = files_.read(processFile(pid, "status"), text_);
  if (gone(statusError)) return false;
  if (statusError != 0) {
    unreadable_ = true;
    return false;  // not remembered: read again next time
  }
  // A PID read because it was handed out may be a thread's, which shares its process's name.
  const auto group = pppd::parseThreadGroup(text_);
  if (group && *group != pid) return false;
  if (pppd::parseEffectiveUid(text_) != uid_t{0}) return true;

  const int error = files_.read(processFile(pid, "stat"), text_);
  if (gone(error)) return false;
  const auto stat = error == 0 ? pppd::parseStat(text_) : std::nullopt;
  if (!stat || !pppd::isPppd(*stat) || pppd::hasEnded(*stat)) return true;
  process.startTime = stat->startTime;

  const int lineError = files_.read(processFile(pid, "cmdline"), text_);
  if (gone(lineError)) return false;
  if (lineError != 0) {
    unreadable_ = true;
    return false;
  }
  // A real pppd has at least its program's name there; empty, the exec has given the process its
  // new name but not yet its arguments, so that NetworkManager's plugin cannot be seen.
  if (text_.empty()) {
    process.kind = Kind::MidExec;
  } else {
    process.kind = pppd::loadsNetworkManagerPlugin(text_) ? Kind::NetworkManagers : Kind::Link;
    if (process.kind == Kind::Link) process.peer = pppd::peerOf(text_);
  }
  return true;
}

std::optional<pid_t> PppdProcessTable::lastPid() {
  if (files_.read(procRoot_ + "/loadavg", text_) != 0) return std::nullopt;
  return pppd::parseLastPid(text_);
}

bool PppdProcessTable::refresh(Process& process) {
  if (process.kind == Kind::MidExec) return classify(process.pid, process);
  if (process.looksLeft == 0) return true;
  const std::uint8_t left = --process.looksLeft;
  if (left != 0 && !rereadFresh_) return true;
  if (!classify(process.pid, process)) return false;
  // Read early and still another program: its due read stays.
  if (process.kind == Kind::Other) process.looksLeft = left;
  return true;
}

std::uint32_t PppdProcessTable::look(bool rereadFresh) {
  rereadFresh_ = rereadFresh;
  const auto last = lastPid();
  const bool wrapped = last && *last < lastPid_;
  if (!scanned_ || !last || wrapped || looksSinceListing_ >= PppdListingEvery || !update(*last)) {
    // Past the wrap, a PID that was another program's may be a new process's.
    if (wrapped) std::erase_if(processes_, [](const Process& p) { return p.kind == Kind::Other; });
    if (!scan()) {
      scanned_ = false;
      links_.clear();
      return unreadable_ ? RemoteError::Unreadable : RemoteError::Unavailable;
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
  links_.clear();
  for (const Process& p : processes_) {
    if (p.kind == Kind::Link) links_.push_back(pppd::handleOf(p.pid, p.startTime));
  }
  return 0;
}

bool PppdProcessTable::update(pid_t last) {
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
    // Those just read have their full count; the rest wait for their second read.
    if (it->pid > lastPid_ && it->pid <= last) {
      ++it;
    } else if (!refresh(*it)) {
      if (unreadable_) return false;
      it = processes_.erase(it);
    } else {
      ++it;
    }
  }
  lastPid_ = last;
  return true;
}

bool PppdProcessTable::scan() {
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
      if (!refresh(process)) continue;
    } else {
      if (!classify(pid, process)) continue;
      if (process.kind == Kind::Other) process.looksLeft = PppdFreshLooks;
    }
    next_.push_back(process);
  }
  processes_.swap(next_);
  return !unreadable_;
}

bool PppdProcessTable::runs(ConnectionHandle handle) {
  const pid_t pid = pppd::pidOf(handle);
  if (pid <= 0 || files_.read(processFile(pid, "stat"), text_) != 0) return false;
  const auto stat = pppd::parseStat(text_);
  return stat && pppd::isPppd(*stat) && !pppd::hasEnded(*stat) &&
         stat->startTime == pppd::startTimeOf(handle);
}

std::vector<PppdProcessTable::Process>::const_iterator PppdProcessTable::find(
    ConnectionHandle handle) const {
  const pid_t pid = pppd::pidOf(handle);
  const auto it = std::lower_bound(processes_.begin(), processes_.end(), pid,
                                   [](const Process& p, pid_t wanted) { return p.pid < wanted; });
  if (it == processes_.end() || it->pid != pid || it->startTime != pppd::startTimeOf(handle)) {
    return processes_.end();
  }
  return it;
}

std::string PppdProcessTable::peerOf(ConnectionHandle handle) const {
  const auto it = find(handle);
  return it != processes_.end() && it->kind == Kind::Link ? it->peer : std::string();
}

void PppdProcessTable::forget(ConnectionHandle handle) {
  const auto it = find(handle);
  if (it == processes_.end()) return;
  processes_.erase(it);
  std::erase(links_, handle);
  scanned_ = false;
}

}  // namespace varnel
