// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl-C, a service manager) as an event on the monitor's
// thread, so that they end the program in order. The signals are blocked in every thread and
// read from a signalfd: nothing runs inside a signal handler. Where no signalfd can be had, they
// are unblocked in the calling thread and a handler writes to a self-pipe instead, so that a
// logout is never ignored.
#pragma once

#include <signal.h>

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace varnel {

class ShutdownSignals final {
 public:
  // Opens a signalfd for the set as signalfd(2) does, or gives -1.
  using OpenSignalFd = int (*)(const sigset_t& set);
  static int openSignalFd(const sigset_t& set);

  // Blocks the three signals in the calling thread and in every thread created after it. Call
  // it first in main, before any thread exists; without it they end the process as usual.
  static bool block();

  // Runs `onSignal` on the calling thread's event loop at each of the signals that arrives.
  // One at a time: the self-pipe's handler is process-wide.
  explicit ShutdownSignals(std::function<void()> onSignal, OpenSignalFd open = openSignalFd);
  ~ShutdownSignals();
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

 private:
  // Gives the pipe's read end, or -1; the signals are unblocked in either case.
  int openSelfPipe();
  void received();

  std::function<void()> onSignal_;
  int fd_ = -1;
  // The self-pipe's write end and the handlers it replaced; -1 on the signalfd.
  int pipeWrite_ = -1;
  struct sigaction previous_[3] = {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace varnel
