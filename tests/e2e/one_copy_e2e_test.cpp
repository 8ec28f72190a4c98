// Copies of the real program for one user on the X rig with its tray host: a later copy has the
// first show its monitor window and ends; and a signal ends the program while that window is
// shown, which a window that only hides on close once kept from happening.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#include <QProcess>
#include <memory>

#include "e2e_main.h"
#include "mock_bus.h"
#include "wait.h"

namespace varnel::test {
namespace {

// Without a session bus, as the rig has it.
class Copies : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig->writeProfile({}));
    env = rig->programEnvironment(mock->address());
    if (withSessionBus()) {
      const QString bus = mock_bus::startDaemon(sessionDaemon);
      ASSERT_FALSE(bus.isEmpty());
      env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    }
  }

  void TearDown() override {
    for (QProcess* p : {&first, &later}) {
      p->kill();
      p->waitForFinished(5000);
    }
    if (sessionDaemon.state() != QProcess::NotRunning) mock_bus::endChild(sessionDaemon);
  }

  // The first copy, once it is up: its first tick stores the new period.
  void startFirst() {
    ASSERT_TRUE(rig->writeProfile({}));
    ASSERT_TRUE(start(first));
    ASSERT_TRUE(waitUntil([] { return rig->storedText("Data/TotalTimeI").has_value(); }));
  }

  bool start(QProcess& copy) {
    copy.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(&copy == &later ? QProcess::SeparateChannels
                                               : QProcess::ForwardedErrorChannel);
    copy.start(VARNEL_PROGRAM, {});
    return copy.waitForStarted(5000);
  }

  // The first copy's monitor window, opened by a later copy, which ends at once with status 0
  // and one line. The wait takes the default bound: on a loaded machine the later copy's own
  // start, plus up to 5 s for the first copy's answer, can pass 10 s.
  void handOver() {
    ASSERT_TRUE(start(later));
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(later.readAllStandardError()),
              "Varnel: すでに起動しています。起動中の Varnel のモニタを開きます。\n");
    EXPECT_TRUE(waitUntil([] { return !rig->windowsNamed(MonitorTitle).isEmpty(); }))
        << "the first copy's window is not shown";
    EXPECT_EQ(first.state(), QProcess::Running);
  }

  virtual bool withSessionBus() const { return false; }

  QProcessEnvironment env;
  QProcess sessionDaemon;
  QProcess first;
  QProcess later;
};

// With a session bus of the copies' own (true), and without one.
class CopiesOnBuses : public Copies, public testing::WithParamInterface<bool> {
 protected:
  bool withSessionBus() const override { return GetParam(); }
};

TEST_P(CopiesOnBuses, ALaterCopyShowsTheFirstsWindowAndEnds) {
  startFirst();
  ASSERT_TRUE(rig->windowsNamed(MonitorTitle).isEmpty());
  handOver();
}

INSTANTIATE_TEST_SUITE_P(Buses, CopiesOnBuses, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "SessionBus" : "NoSessionBus");
                         });

TEST_F(Copies, SigtermEndsTheProgramWithItsWindowShownEveryTime) {
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    startFirst();
    handOver();
    ASSERT_FALSE(HasFailure());
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(10000)) << "SIGTERM did not end it";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(waitUntil([] { return rig->windowsNamed(MonitorTitle).isEmpty(); }));
  }
}

}  // namespace
}  // namespace varnel::test
