// A worker thread that polls the dial-up connections, keeps the two connection flags and posts
// the four transitions to the monitor. It polls again whenever the backend tells of a change, or,
// from a backend that cannot tell, every 200 ms (longer while the backend knows that nothing of
// its can appear, and not at all while it will tell when a look is due).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/clock.h"
#include "framework/message_box.h"
#include "watch/remote_access.h"
#include "watch/watcher_control.h"

namespace varnel {

// A transition the watcher saw, with the tick at which it saw it: sessions open and close at
// that tick, however long the monitor's thread takes to get to the event.
struct LineEvent {
  enum class Kind : std::uint32_t {
    LineUp = 1224,
    LineDown = 1225,
    NetUp = 1234,
    NetDown = 1235,
  };
  Kind kind;
  Tick seenAt;
  // LineUp and NetUp: the first connection of the look that saw it come up.
  ConnectionHandle connection = 0;
};

// Delivers a line event to the monitor's thread; called on the watcher thread. Line events
// arrive in the order posted.
class LineEventPoster {
 public:
  virtual ~LineEventPoster() = default;
  virtual void post(LineEvent e) = 0;
};

// Written by the watcher alone, read by the monitor's thread one word at a time.
struct ConnectionFlags {
  std::atomic<std::uint32_t> lineUp{0};
  std::atomic<std::uint32_t> netUp{0};
};

// Creates the watcher's thread. The one seam where creation can fail, so that the failure path
// can be exercised.
class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // Starts `body` on a new thread stored in `thread`; false when no thread could be created.
  virtual bool start(std::thread& thread, std::function<void()> body) = 0;
};

class StdThreadStarter final : public ThreadStarter {
 public:
  bool start(std::thread& thread, std::function<void()> body) override;
};

inline constexpr std::uint32_t StopPauseMs = 600;

class ConnectionWatcher final : public WatcherControl, private ChangeListener {
 public:
  // `clock` stamps each event and times the pause between looks, on the watcher's thread, and
  // the stop's pause.
  ConnectionWatcher(RemoteAccess& remote, ConnectionFlags& flags, LineEventPoster& poster,
                    Clock& clock, MessageBox& messages);
  ConnectionWatcher(RemoteAccess& remote, ConnectionFlags& flags, LineEventPoster& poster,
                    Clock& clock, MessageBox& messages, ThreadStarter& starter);
  // Ends and joins a thread that is still running, so it never outlives what it uses.
  ~ConnectionWatcher();
  ConnectionWatcher(const ConnectionWatcher&) = delete;
  ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;

  // Monitor's thread. Raises watcherRunning, then starts the thread at the lowest priority; when
  // that fails, lowers the flag again and shows the message. Does nothing while a thread exists.
  void startWatcher() override;
  // Monitor's thread. Lowers watcherRunning, which wakes the watcher from its pause at once,
  // pauses 600 ms and joins the thread; the join waits at most for the poll under way.
  void stopWatcher() override;

  // One look at the connections.
  void pollOnce();
  // The thread's body: polls until watcherRunning falls. Returns the exit code 0.
  int watchLoop();

  bool watcherRunning() const { return watcherRunning_.load() != 0; }
  // Monitor's thread: whether a watcher thread is recorded.
  bool hasThread() const { return thread_.joinable(); }

 private:
  void lowerRunning();
  void join();
  // The backend's thread: wakes the watcher for one more poll.
  void remoteChanged() override;

  RemoteAccess& remote_;
  ConnectionFlags& flags_;
  LineEventPoster& poster_;
  Clock& clock_;
  MessageBox& messages_;
  StdThreadStarter defaultStarter_;
  ThreadStarter& starter_;

  // What the last successful enumeration found; the watcher's thread alone.
  Enumeration last_;

  std::atomic<std::uint32_t> watcherRunning_{0};
  // Whether the backend tells of its changes; otherwise it is polled on the clock.
  bool woken_ = false;
  // Guards the pause between polls, so that lowering watcherRunning or a change cannot slip in
  // between the watcher's test of them and the start of its wait.
  std::mutex pauseMutex_;
  bool changed_ = false;
  std::condition_variable pauseWake_;
  std::thread thread_;
};

}  // namespace varnel
