// The real program against a NetworkManager stand-in on a private bus, with a throw-away
// profile and no display.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "nm_mock.h"

namespace varnel::test {
namespace {

class Program : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(mock.start());
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
    mock.stop();
  }

  QString runtimeDir() const {
    const QString dir = home.path() + "/run";
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
  }

  QString profilePath() const { return home.path() + "/config/Quillfen/Varnel.conf"; }

  void writeProfile(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(home.path() + "/config/Quillfen"));
    QFile f(profilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  bool startProgram(const QStringList& arguments = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", mock.address());
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(VARNEL_PROGRAM, arguments);
    return program.waitForStarted(5000);
  }

  // A value as the program last stored it, read from the file itself.
  std::optional<std::uint32_t> stored(const QString& key) {
    QFile f(profilePath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto m = QRegularExpression("^" + key + "=(\\d+)$", QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toUInt();
  }

  bool storedBecomes(const QString& key, std::uint32_t value, int ms) {
    return settle([&] { return stored(key) == value; }, ms);
  }

  // The last of the first tick's three writes has landed.
  bool firstPeriodBegun() {
    return settle([&] { return stored("TotalTimeI").has_value(); }, 5000);
  }

  static void pause(int ms) {
    settle([] { return false; }, ms);
  }

  QTemporaryDir home;
  NmMock mock;
  QProcess program;
};

TEST_F(Program, FirstStartResetsThenStoresEachRoundedSession) {
  ASSERT_TRUE(startProgram());
  // The first tick, about a second after start, begins the first period: ResetDayNext, then
  // both totals.
  ASSERT_TRUE(firstPeriodBegun());
  EXPECT_GT(stored("ResetDayNext"), 20000000u);
  EXPECT_EQ(stored("TotalTimeP"), 0u);
  EXPECT_EQ(stored("TotalTimeI"), 0u);

  ASSERT_TRUE(mock.addDialUp("5", "gsm", 1));  // dialling
  pause(600);
  ASSERT_TRUE(mock.setState("5", 2));  // connected
  pause(2500);
  ASSERT_TRUE(mock.remove("5"));

  EXPECT_TRUE(storedBecomes("TotalTimeI", 60, 4000));
  EXPECT_TRUE(storedBecomes("TotalTimeP", 180, 4000));
  EXPECT_TRUE(mock.deactivateCalls().isEmpty());
  EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(Program, ReachingTheLimitHangsTheLineUp) {
  writeProfile("[Settings]\nObsTime=2\nHangUpTime=2\n");
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());

  ASSERT_TRUE(mock.addDialUp("7", "gsm", 2));
  QElapsedTimer connected;
  connected.start();
  ASSERT_TRUE(settle([&] { return !mock.deactivateCalls().isEmpty(); }, 6000));
  // Not at once: only when two seconds of net time have run, at the tick that follows.
  EXPECT_GE(connected.elapsed(), 1800);
  EXPECT_EQ(mock.deactivateCalls().first(), NmMock::activePath("7"));
  // The mock drops the line at the hang-up; the session is stored rounded to its unit.
  EXPECT_TRUE(storedBecomes("TotalTimeI", 60, 4000));
}

TEST_F(Program, QtOptionsOnTheCommandLineAreNotActedOn) {
  ASSERT_TRUE(startProgram({"-platform", "none-such"}));
  ASSERT_TRUE(firstPeriodBegun());
  EXPECT_EQ(program.state(), QProcess::Running);
}

class ProgramSignal : public Program, public testing::WithParamInterface<int> {};

TEST_P(ProgramSignal, EndsInOrderAndStoresTheRunningCall) {
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());
  ASSERT_TRUE(mock.addDialUp("5", "gsm", 2));
  pause(1500);

  ::kill(static_cast<pid_t>(program.processId()), GetParam());
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(stored("TotalTimeP"), 180u);
  EXPECT_EQ(stored("TotalTimeI"), 60u);
  EXPECT_TRUE(mock.deactivateCalls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

}  // namespace
}  // namespace varnel::test
