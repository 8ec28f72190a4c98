#include "watch/connection_watcher.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "resources/strings.h"

namespace varnel {

namespace {

// Linux keeps a nice value per thread: 19 is the lowest priority a thread can give itself and
// still gets a small share of a busy machine, so the flags never fall far behind.
void lowerOwnPriority() {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

}  // namespace

bool StdThreadStarter::start(std::thread& thread, std::function<void()> body) {
  try {
    thread = std::thread(std::move(body));
  } catch (const std::system_error&) {  // the only way std::thread reports a failed creation
    return false;
  }
  return true;
}

ConnectionWatcher::ConnectionWatcher(RemoteAccess& remote, ConnectionFlags& flags,
                                     LineEventPoster& poster, Clock& clock, MessageBox& messages)
    : ConnectionWatcher(remote, flags, poster, clock, messages, defaultStarter_) {}

ConnectionWatcher::ConnectionWatcher(RemoteAccess& remote, ConnectionFlags& flags,
                                     LineEventPoster& poster, Clock& clock, MessageBox& messages,
                                     ThreadStarter& starter)
    : remote_(remote),
      flags_(flags),
      poster_(poster),
      clock_(clock),
      messages_(messages),
      starter_(starter),
      woken_(remote_.setChangeListener(this)) {}

ConnectionWatcher::~ConnectionWatcher() {
  lowerRunning();
  join();
  remote_.setChangeListener(nullptr);
}

void ConnectionWatcher::remoteChanged() {
  {
    std::lock_guard lock(pauseMutex_);
    changed_ = true;
  }
  pauseWake_.notify_all();
}

void ConnectionWatcher::startWatcher() {
  if (thread_.joinable()) return;
  watcherRunning_.store(1);  // before the thread exists: it may test the flag at once
  const bool started = starter_.start(thread_, [this] {
    lowerOwnPriority();
    watchLoop();
  });
  if (!started) {
    watcherRunning_.store(0);
    messages_.show(strings::WatcherThreadFailed);
  }
}

void ConnectionWatcher::stopWatcher() {
  lowerRunning();
  clock_.sleep(StopPauseMs);
  join();
}

void ConnectionWatcher::lowerRunning() {
  {
    std::lock_guard lock(pauseMutex_);
    watcherRunning_.store(0);
  }
  pauseWake_.notify_all();
}

void ConnectionWatcher::join() {
  if (thread_.joinable()) thread_.join();
}

int ConnectionWatcher::watchLoop() {
  const auto wake = [this] { return watcherRunning_.load() == 0 || changed_; };
  std::unique_lock lock(pauseMutex_);
  while (watcherRunning_.load() != 0) {
    changed_ = false;  // before the poll: a change during it brings one more
    lock.unlock();
    pollOnce();
    const std::uint32_t intervalMs = woken_ ? NoTimedLook : remote_.pollIntervalMs();
    lock.lock();
    if (intervalMs == NoTimedLook) {
      pauseWake_.wait(lock, wake);
    } else {
      clock_.waitFor(pauseWake_, lock, intervalMs, wake);
    }
  }
  return 0;
}

void ConnectionWatcher::pollOnce() {
  using Kind = LineEvent::Kind;
  const Enumeration e = remote_.enumerate();
  if (e.rc != 0) return;
  const Tick seenAt = clock_.tick();
  const auto post = [&](Kind kind) { poster_.post({kind, seenAt, e.first}); };
  // A first link the last look did not find, as with quick redials: the call ended and a new one
  // began, however little was seen of either. One that was there (the next one moved up) is the
  // same call going on.
  const bool replaced = e.count != 0 && last_.count != 0 && !last_.lists(e.first);
  last_ = e;

  if (e.count == 0 || replaced) {
    if (flags_.netUp.load() != 0) post(Kind::NetDown);
    if (flags_.lineUp.load() != 0) post(Kind::LineDown);
    flags_.lineUp.store(0);
    flags_.netUp.store(0);
    if (e.count == 0) return;
  }

  if (flags_.lineUp.load() == 0) post(Kind::LineUp);
  flags_.lineUp.store(1);

  const ConnectionStatus s = remote_.status(e.first);
  if (s.rc != 0) return;
  if (s.connected) {
    if (flags_.netUp.load() == 0) post(Kind::NetUp);
    flags_.netUp.store(1);
  } else {
    if (flags_.netUp.load() != 0) post(Kind::NetDown);
    flags_.netUp.store(0);
  }
}

}  // namespace varnel
