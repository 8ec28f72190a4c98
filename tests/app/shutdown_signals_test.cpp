// The shutdown signals reach the event loop whether or not a signalfd can be had.
#include "app/shutdown_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cerrno>

namespace varnel {
namespace {

// Fails the way a process out of descriptors would, with -1 and errno set, so that ShutdownSignals
// has to take its route without a signalfd.
int noSignalFd(const sigset_t&) {
  errno = EMFILE;
  return -1;
}

// Given no new set, pthread_sigmask changes nothing and only fills in the calling thread's mask.
// An error from sigismember is -1, which counts here as not blocked.
bool blockedHere(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

struct Opening {
  const char* name;
  ShutdownSignals::OpenSignalFd open;
};

// An event loop, with the signals blocked as main blocks them before anything else.
class WithEventLoop : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ShutdownSignals::block()); }

  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
  // three are declared before app_ and destroyed after it.
  int argc_ = 1;
  char name_[22] = "shutdown_signals_test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
};

class ShutdownSignalsTest : public WithEventLoop, public testing::WithParamInterface<Opening> {};

TEST_P(ShutdownSignalsTest, EachSignalReachesTheEventLoop) {
  int received = 0;
  {
    // The inner scope destroys the object before the mask is looked at again below.
    const ShutdownSignals shutdown([&] { ++received; }, GetParam().open);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(sigabbrev_np(signal));
      const int before = received;
      ASSERT_EQ(kill(getpid(), signal), 0);
      const QDeadlineTimer deadline(5000);
      // The callback runs only from the event loop, so the loop is turned until the count moves or
      // five seconds are over. The count runs on through the three signals, hence the comparison
      // with its value before each.
      while (received == before && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      }
      EXPECT_EQ(received, before + 1);
    }
  }
  // Blocked again once it is gone, as before it came.
  EXPECT_TRUE(blockedHere(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(Openings, ShutdownSignalsTest,
                         testing::Values(Opening{"SignalFd", ShutdownSignals::openSignalFd},
                                         Opening{"SelfPipeWithoutSignalFd", noSignalFd}),
                         [](const testing::TestParamInfo<Opening>& p) {
                           return std::string(p.param.name);
                         });

using ShutdownSignalsWithoutSignalFd = WithEventLoop;

// A blocked signal would stay pending and never run a handler, so without a signalfd all three
// must be open while the object lives.
TEST_F(ShutdownSignalsWithoutSignalFd, UnblocksTheSignalsForItsHandler) {
  const ShutdownSignals shutdown([] {}, noSignalFd);
  EXPECT_FALSE(blockedHere(SIGTERM));
  EXPECT_FALSE(blockedHere(SIGINT));
  EXPECT_FALSE(blockedHere(SIGHUP));
}

}  // namespace
}  // namespace varnel
