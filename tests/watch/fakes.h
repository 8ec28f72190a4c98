// Plain fakes for the watch subsystem's tests and its callers'. Safe to use from a watcher thread
// and the test thread at once.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/fake_clock.h"
#include "framework/fake_message_box.h"
#include "watch/connection_watcher.h"
#include "watch/interface_counters.h"
#include "watch/remote_access.h"

namespace varnel {

inline std::ostream& operator<<(std::ostream& os, LineEvent::Kind n) {
  switch (n) {
    case LineEvent::Kind::LineUp:
      return os << "LineUp";
    case LineEvent::Kind::LineDown:
      return os << "LineDown";
    case LineEvent::Kind::NetUp:
      return os << "NetUp";
    case LineEvent::Kind::NetDown:
      return os << "NetDown";
  }
  return os << static_cast<std::uint32_t>(n);
}

}  // namespace varnel

namespace varnel::test {

// Finds what the test set (an error until then) and records each request; a hang-up drops
// nothing by itself. Hang-ups and connects are also logged when a log is given.
class FakeRemote final : public RemoteAccess {
 public:
  FakeRemote() = default;
  explicit FakeRemote(std::vector<std::string>& log) : log_(&log) {}
  void logTo(std::vector<std::string>& log) { log_ = &log; }

  Enumeration enumerate() override {
    std::lock_guard lock(m_);
    ++enumerations;
    niceOfCaller = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return enumeration;
  }
  ConnectionStatus status(ConnectionHandle handle) override {
    std::lock_guard lock(m_);
    statusAsked.push_back(handle);
    const auto it = statuses.find(handle);
    return it == statuses.end() ? ConnectionStatus{7, false} : it->second;
  }
  void hangUp(ConnectionHandle handle) override {
    std::lock_guard lock(m_);
    hungUp.push_back(handle);
    if (log_ != nullptr) log_->push_back("hangUp " + std::to_string(handle));
  }
  void attemptConnect() override {
    std::lock_guard lock(m_);
    ++connectRequests;
    if (log_ != nullptr) log_->push_back("attemptConnect");
  }
  void setHangUpListener(HangUpListener* l) override { listener = l; }
  bool setChangeListener(ChangeListener*) override { return tells; }
  std::uint32_t pollIntervalMs() override { return intervalMs; }
  ConnectionName nameOf(ConnectionHandle handle) override {
    std::lock_guard lock(m_);
    const auto it = names.find(handle);
    return it == names.end() ? ConnectionName{} : it->second;
  }
  // What `interfaces` holds for the handle; none for one it does not hold.
  std::optional<std::string> interfaceOf(ConnectionHandle handle) override {
    std::lock_guard lock(m_);
    const auto it = interfaces.find(handle);
    return it == interfaces.end() ? std::string() : it->second;
  }

  // Sets what the next enumerations find: `count` connections, the first with `first`.
  void set(Enumeration e) {
    std::lock_guard lock(m_);
    enumeration = e;
  }
  void setStatus(ConnectionHandle h, ConnectionStatus s) {
    std::lock_guard lock(m_);
    statuses[h] = s;
  }
  int enumerationCount() {
    std::lock_guard lock(m_);
    return enumerations;
  }

  std::mutex m_;
  Enumeration enumeration{1, 0, 0};
  std::map<ConnectionHandle, ConnectionStatus> statuses;
  std::map<ConnectionHandle, ConnectionName> names;
  std::map<ConnectionHandle, std::optional<std::string>> interfaces;
  std::vector<ConnectionHandle> statusAsked;
  std::vector<ConnectionHandle> hungUp;
  int enumerations = 0;
  int connectRequests = 0;
  int niceOfCaller = 0;  // of the thread that enumerated last
  HangUpListener* listener = nullptr;
  bool tells = false;  // of every change
  std::uint32_t intervalMs = WatchIntervalMs;

 private:
  std::vector<std::string>* log_ = nullptr;
};

// Byte counters by interface; one it does not hold cannot be read. Counts the reads.
class FakeInterfaceCounters final : public InterfaceCounters {
 public:
  std::optional<ByteCounters> read(const std::string& interface) override {
    ++reads;
    const auto it = counters.find(interface);
    if (it == counters.end()) return std::nullopt;
    return it->second;
  }

  std::map<std::string, ByteCounters> counters;
  int reads = 0;
};

// Records each line event with the two flags as they stood when it was posted.
class RecordingPoster final : public LineEventPoster {
 public:
  struct Post {
    LineEvent event;
    std::uint32_t lineUp;
    std::uint32_t netUp;
  };

  explicit RecordingPoster(const ConnectionFlags& flags) : flags_(flags) {}

  void post(LineEvent e) override {
    {
      std::lock_guard lock(m_);
      posts.push_back({e, flags_.lineUp.load(), flags_.netUp.load()});
    }
    changed_.notify_all();
  }

  std::vector<LineEvent::Kind> kinds() {
    std::lock_guard lock(m_);
    std::vector<LineEvent::Kind> out;
    for (const auto& p : posts) out.push_back(p.event.kind);
    return out;
  }

  // Waits until `count` notifications have arrived or `timeout` has passed.
  template <class Duration>
  bool waitFor(std::size_t count, Duration timeout) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, timeout, [&] { return posts.size() >= count; });
  }

  std::mutex m_;
  std::vector<Post> posts;

 private:
  const ConnectionFlags& flags_;
  std::condition_variable changed_;
};

// Ends the watcher's timed pauses on `clock`, one look at a time, until `count` line events have
// come; false when they do not come, or the watcher stops pausing.
inline bool lookUntil(RecordingPoster& poster, FakeClock& clock, std::size_t count) {
  for (int look = 0; look < 100; ++look) {
    if (poster.waitFor(count, std::chrono::seconds(0))) return true;
    if (!clock.endPause()) return false;
  }
  return false;
}

// What a watcher is made with besides its remote access.
struct WatcherRig {
  ConnectionFlags flags;
  RecordingPoster poster{flags};
  FakeClock clock;
  FakeMessageBox box;

  bool lookUntil(std::size_t count) { return test::lookUntil(poster, clock, count); }
};

}  // namespace varnel::test
