#include "app/shutdown_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace varnel {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t shutdownSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : Signals) sigaddset(&set, s);
  return set;
}

// The self-pipe's write end, for the handler, which can reach nothing else. Set before the
// handler is installed and cleared after it is gone.
volatile sig_atomic_t selfPipe = -1;

void onShutdownSignal(int) {
  const int saved = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = write(selfPipe, &byte, 1);
  errno = saved;
}

}  // namespace

int ShutdownSignals::openSignalFd(const sigset_t& set) {
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

bool ShutdownSignals::block() {
  const sigset_t set = shutdownSignals();
  return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

ShutdownSignals::ShutdownSignals(std::function<void()> onSignal, OpenSignalFd open)
    : onSignal_(std::move(onSignal)) {
  fd_ = open(shutdownSignals());
  if (fd_ < 0) fd_ = openSelfPipe();
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { received(); });
}

int ShutdownSignals::openSelfPipe() {
  const sigset_t set = shutdownSignals();
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    pipeWrite_ = fds[1];
    selfPipe = fds[1];
    struct sigaction action {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(Signals[i], &action, &previous_[i]);
  }
  // Signals that came while they were blocked arrive now, at the handler; without a pipe they
  // end the process as they would any program, rather than be ignored.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  return pipeWrite_ >= 0 ? fds[0] : -1;
}

ShutdownSignals::~ShutdownSignals() {
  notifier_.reset();
  if (pipeWrite_ >= 0) {
    block();
    for (int i = 0; i < 3; ++i) sigaction(Signals[i], &previous_[i], nullptr);
    selfPipe = -1;
    close(pipeWrite_);
  }
  if (fd_ >= 0) close(fd_);
}

void ShutdownSignals::received() {
  // Whole signalfd records, or the pipe's bytes: drained either way.
  char buffer[4 * sizeof(signalfd_siginfo)];
  while (read(fd_, buffer, sizeof buffer) > 0) {
  }
  onSignal_();
}

}  // namespace varnel
