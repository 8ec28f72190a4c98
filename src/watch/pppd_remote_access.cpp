#include "watch/pppd_remote_access.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "watch/pppd_values.h"

namespace varnel {

namespace {

int killProcess(pid_t pid, int signal) {
  return ::kill(pid, signal) == 0 ? 0 : errno;
}

// Interface names are shorter than this (the kernel's IFNAMSIZ).
constexpr std::size_t InterfaceNameSize = 16;

}  // namespace

PppdRemoteAccess::PppdRemoteAccess(PppdOptions options)
    : options_(std::move(options)),
      files_(options_.files != nullptr ? *options_.files : systemFiles_),
      launcher_(options_.launcher != nullptr ? *options_.launcher : spawnLauncher_),
      table_(files_, options_.procRoot) {
  if (!options_.sendSignal) options_.sendSignal = killProcess;
  watch_ = std::move(options_.watch);
  if (watch_) {
    watched_ = watch_->watch({options_.programs, options_.runRoot},
                             [this](bool watching) { watchNews(watching); });
  }
}

void PppdRemoteAccess::watchNews(bool watching) {
  ChangeListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    watched_ = watching;
    // A program run is told of as the exec begins, before the process takes its new name: the
    // quick looks after it catch the name.
    quickLooks_ = PppdFreshLooks;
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
  const bool ponRuns = launcher_.reap();
  if (table_.pppdRuns() || ponRuns || quickLooks_ != 0) return WatchIntervalMs;
  // Untimed only while there is someone to tell.
  if (watched_ && changeListener_ != nullptr) return NoTimedLook;
  const bool installed =
      std::any_of(options_.programs.begin(), options_.programs.end(),
                  [this](const std::string& program) { return files_.exists(program); });
  return installed ? PppdSlowIntervalMs : PppdAbsentIntervalMs;
}

Enumeration PppdRemoteAccess::enumerateLocked() {
  launcher_.reap();  // so that a pon that has ended is no zombie for long
  if (quickLooks_ != 0) --quickLooks_;
  // While no pppd runs, looks are rare (news, or the slow clock), and a process that may yet
  // exec pppd is read again at each of them rather than some looks later.
  const bool rereadFresh = !table_.pppdRuns();
  if (const std::uint32_t rc = table_.look(rereadFresh); rc != 0) return {rc, 0, 0};
  const auto& links = table_.links();
  // Handles order by start time first: the oldest, as many as are named.
  std::array<ConnectionHandle, MaxDialUpConnections> oldest;
  const auto named =
      std::partial_sort_copy(links.begin(), links.end(), oldest.begin(), oldest.end());
  Enumeration result;
  std::for_each(oldest.begin(), named, [&](ConnectionHandle h) { result.add(h); });
  result.count = static_cast<std::uint32_t>(links.size());  // the rest are counted too
  return result;
}

bool PppdRemoteAccess::stillRuns(ConnectionHandle handle) {
  if (table_.runs(handle)) return true;
  table_.forget(handle);
  return false;
}

bool PppdRemoteAccess::pidFileNames(const std::string& interface, pid_t pid) {
  for (const char* dir : {"/", "/pppd/"}) {
    if (files_.read(options_.runRoot + dir + interface + ".pid", text_) == 0 &&
        pppd::parsePidFile(text_) == pid) {
      return true;
    }
  }
  return false;
}

const std::string& PppdRemoteAccess::linkInterface(ConnectionHandle handle) {
  const pid_t pid = pppd::pidOf(handle);
  if (interfaceLink_ == handle && !interface_.empty() && pidFileNames(interface_, pid)) {
    return interface_;
  }
  interfaceLink_ = handle;
  interface_.clear();
  if (files_.list(options_.sysRoot + "/class/net", names_) != 0) return interface_;
  for (const std::string& name : names_) {
    if (name.empty() || name[0] == '.' || name.size() >= InterfaceNameSize) continue;
    if (pidFileNames(name, pid)) {
      interface_ = name;
      break;
    }
  }
  return interface_;
}

ConnectionStatus PppdRemoteAccess::status(ConnectionHandle handle) {
  std::lock_guard lock(mutex_);
  if (!stillRuns(handle)) return {RemoteError::NoSuchConnection, false};
  const std::string& interface = linkInterface(handle);
  if (interface.empty()) return {0, false};  // still dialling
  if (files_.read(options_.sysRoot + "/class/net/" + interface + "/flags", text_) != 0) {
    return {RemoteError::StatusUnreadable, false};
  }
  const auto up = pppd::interfaceUp(text_);
  if (!up) return {RemoteError::StatusUnreadable, false};
  return {0, *up};
}

ConnectionName PppdRemoteAccess::nameOf(ConnectionHandle handle) {
  std::lock_guard lock(mutex_);
  if (!stillRuns(handle)) return {};
  std::string name = table_.peerOf(handle);
  if (name.empty()) name = linkInterface(handle);
  return {std::move(name), LineSource::pppd};
}

std::optional<std::string> PppdRemoteAccess::interfaceOf(ConnectionHandle handle) {
  std::lock_guard lock(mutex_);
  if (!stillRuns(handle)) return std::string();
  return linkInterface(handle);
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
  // ESRCH: it ended meanwhile, which the next look sees.
  if (listener == nullptr || refusal == ESRCH) return;
  if (refusal == 0) {
    listener->hangUpAccepted(handle);
  } else {
    listener->hangUpRefused(handle, std::system_category().message(refusal));
  }
}

bool PppdRemoteAccess::canDialLocked() {
  return files_.executable(options_.pon) && files_.exists(options_.etcRoot + "/ppp/peers/provider");
}

bool PppdRemoteAccess::canDial() {
  std::lock_guard lock(mutex_);
  return canDialLocked();
}

void PppdRemoteAccess::attemptConnect() {
  std::string refusal;
  HangUpListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!canDialLocked()) return;
    // A second pppd for the same peer would only fight the first for its device.
    const Enumeration e = enumerateLocked();
    if (e.rc != 0 || e.count != 0) return;
    const int error = launcher_.start(options_.pon, {});
    if (error == 0) return;
    refusal = options_.pon + ": " + std::system_category().message(error);
    listener = listener_;
  }
  if (listener != nullptr) listener->connectRefused(refusal);
}

void PppdRemoteAccess::setHangUpListener(HangUpListener* listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
}

}  // namespace varnel
