// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl-C, a service manager) as an event on the monitor's
// thread, so that they end the program in order. The signals are blocked in every thread and
// read from a signalfd: nothing runs inside a signal handler.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace varnel {

class ShutdownSignals final {
 public:
  // Blocks the three signals in the calling thread and in every thread created after it. Call
  // it first in main, before any thread exists; without it they end the process as usual.
  static bool block();

  // Runs `onSignal` on the calling thread's event loop at each of the signals that arrives.
  explicit ShutdownSignals(std::function<void()> onSignal);
  ~ShutdownSignals();
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

 private:
  void received();

  std::function<void()> onSignal_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace varnel
