// The real program against a NetworkManager stand-in on a private bus, with a throw-away
// profile and no display.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "mock_bus.h"
#include "nm_mock.h"
#include "notification_mock.h"
#include "wait.h"

// Readable failures for Japanese texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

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
    if (sessionDaemon.state() != QProcess::NotRunning) mock_bus::endChild(sessionDaemon);
    mock.stop();
  }

  // A session bus of the test's own, with nothing on it.
  bool startSessionBus() {
    sessionBus = mock_bus::startDaemon(sessionDaemon);
    return !sessionBus.isEmpty();
  }

  QString runtimeDir() const {
    const QString dir = home.path() + "/run";
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
  }

  // An empty machine in place of /: no pppd of the machine's counts as a line.
  QString machineRoot() const {
    const QString root = home.path() + "/machine";
    for (const char* dir : {"/proc", "/run", "/sys"}) QDir().mkpath(root + dir);
    return root;
  }

  QString profilePath() const { return home.path() + "/config/Quillfen/Varnel.conf"; }

  void writeProfile(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(home.path() + "/config/Quillfen"));
    QFile f(profilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  bool startProgram(const QStringList& arguments = {}) { return start(program, arguments); }

  // Another copy of the program in the same environment.
  bool start(QProcess& copy, const QStringList& arguments = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", mock.address());
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("VARNEL_TEST_ROOT", machineRoot());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (followLines) {
      env.insert("QT_LOGGING_RULES", "varnel.line.info=true");
      env.insert("QT_MESSAGE_PATTERN", "%{category}: %{message}");
    }
    if (sessionBus.isEmpty()) {
      env.remove("DBUS_SESSION_BUS_ADDRESS");
    } else {
      env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
    }
    for (const auto& [name, value] : display) {
      if (value) {
        env.insert(name, *value);
      } else {
        env.remove(name);
      }
    }
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(captureErrors || followLines ? QProcess::SeparateChannels
                                                            : QProcess::ForwardedErrorChannel);
    copy.start(VARNEL_PROGRAM, arguments);
    return copy.waitForStarted(5000);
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

  bool storedBecomes(const QString& key, std::uint32_t value) {
    return waitUntil([&] { return stored(key) == value; });
  }

  // The last of the first tick's three writes has landed.
  bool firstPeriodBegun() {
    return waitUntil([&] { return stored("TotalTimeI").has_value(); });
  }

  // Until the program has taken these transitions of the line, in this order and no others: with
  // followLines it tells each one on its standard error once its monitor has handled it.
  bool takes(const QStringList& kinds) {
    const QString prefix = QStringLiteral("varnel.line: ");
    return waitUntil([&] {
      errorsRead += program.readAllStandardError();
      QStringList taken;
      for (const QString& line : QString::fromUtf8(errorsRead).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix)) taken << line.mid(prefix.size());
      }
      return taken == kinds;
    });
  }

  QTemporaryDir home;
  NmMock mock;
  QProcess program;
  // The program's session bus; none when empty.
  QString sessionBus;
  QProcess sessionDaemon;
  bool captureErrors = false;
  // The program tells the line's transitions (see takes).
  bool followLines = false;
  // Its standard error so far, as takes has read it.
  QByteArray errorsRead;
  // Display variables to set, or to unset (nullopt), over the offscreen default.
  std::vector<std::pair<QString, std::optional<QString>>> display;
};

TEST_F(Program, FirstStartResetsThenStoresEachRoundedSession) {
  followLines = true;
  ASSERT_TRUE(startProgram());
  // The first tick, about a second after start, begins the first period: ResetDayNext, then
  // both totals.
  ASSERT_TRUE(firstPeriodBegun());
  EXPECT_GT(stored("ResetDayNext"), 20000000u);
  EXPECT_EQ(stored("TotalTimeP"), 0u);
  EXPECT_EQ(stored("TotalTimeI"), 0u);

  // However short, each session is billed a whole unit.
  ASSERT_TRUE(mock.addDialUp("5", "gsm", 1));  // dialling
  ASSERT_TRUE(takes({"LineUp"}));
  ASSERT_TRUE(mock.setState("5", 2));  // connected
  ASSERT_TRUE(takes({"LineUp", "NetUp"}));
  ASSERT_TRUE(mock.remove("5"));

  EXPECT_TRUE(storedBecomes("TotalTimeI", 60));
  EXPECT_TRUE(storedBecomes("TotalTimeP", 180));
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
  ASSERT_TRUE(waitUntil([&] { return !mock.deactivateCalls().isEmpty(); }));
  // Not at once: only when two seconds of net time have run, at the tick that follows.
  EXPECT_GE(connected.elapsed(), 1800);
  EXPECT_EQ(mock.deactivateCalls().first(), NmMock::activePath("7"));
  // The mock drops the line at the hang-up; the session is stored rounded to its unit.
  EXPECT_TRUE(storedBecomes("TotalTimeI", 60));
}

TEST_F(Program, QtOptionsOnTheCommandLineAreNotActedOn) {
  ASSERT_TRUE(startProgram({"-platform", "none-such"}));
  ASSERT_TRUE(firstPeriodBegun());
  EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(Program, WithoutADisplaySaysSoInOneLineAndEnds) {
  const QString dead = home.path() + "/no-compositor";
  const std::pair<QString, QString> cases[] = {
      {"", ""},                   // neither named
      {":4711", ""},              // an X server that does not answer
      {"", dead},                 // a Wayland socket that does not answer
      {":4711", "wayland-none"},  // both named, neither there
  };
  captureErrors = true;
  for (const auto& [x, wayland] : cases) {
    SCOPED_TRACE((x + " / " + wayland).toStdString());
    display = {{"QT_QPA_PLATFORM", std::nullopt},
               {"DISPLAY", x.isEmpty() ? std::nullopt : std::optional(x)},
               {"WAYLAND_DISPLAY", wayland.isEmpty() ? std::nullopt : std::optional(wayland)}};
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()),
              "Varnel: 画面に接続できません。DISPLAY を設定するか、画面なしで監視するには "
              "QT_QPA_PLATFORM=offscreen を指定してください。\n");
  }
  EXPECT_FALSE(QFile::exists(profilePath()));
}

TEST_F(Program, OffscreenStartWritesNothingToStandardError) {
  captureErrors = true;
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  // Qt's XEmbed tray, shown where the platform has no tray window, warned of a missing signal.
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QString());
}

class ProgramSignal : public Program, public testing::WithParamInterface<int> {};

TEST_P(ProgramSignal, EndsInOrderAndStoresTheRunningCall) {
  followLines = true;
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());
  ASSERT_TRUE(mock.addDialUp("5", "gsm", 2));
  ASSERT_TRUE(takes({"LineUp", "NetUp"}));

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

// Copies of the program for one user, with a session bus (true) or without one.
class ProgramCopies : public Program, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Program::SetUp();
    if (GetParam()) {
      ASSERT_TRUE(startSessionBus());
    }
    captureErrors = true;
  }

  // A copy ended as a later one does: at once, with status 0 and the one line.
  static void handedOver(QProcess& copy) {
    ASSERT_TRUE(waitUntil([&] { return copy.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(copy.readAllStandardError()),
              "Varnel: すでに起動しています。起動中の Varnel のモニタを開きます。\n");
  }
};

TEST_P(ProgramCopies, OfTwoStartedAtOnceOneRunsAndAfterItsKillTheNextRuns) {
  QProcess other;
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(start(other));
  ASSERT_TRUE(waitUntil(
      [&] {
        return program.state() == QProcess::NotRunning || other.state() == QProcess::NotRunning;
      },
      10000));
  QProcess& later = program.state() == QProcess::NotRunning ? program : other;
  QProcess& first = &later == &program ? other : program;
  handedOver(later);
  ASSERT_TRUE(firstPeriodBegun());
  EXPECT_EQ(first.state(), QProcess::Running);

  // Killed, it leaves its lock and socket, or its name, to no one.
  first.kill();
  ASSERT_TRUE(first.waitForFinished(5000));
  ASSERT_TRUE(QFile::remove(profilePath()));
  QProcess next;
  ASSERT_TRUE(start(next));
  // Only a copy that runs gets to its first tick.
  ASSERT_TRUE(firstPeriodBegun());
  QProcess third;
  ASSERT_TRUE(start(third));
  handedOver(third);
  EXPECT_EQ(next.state(), QProcess::Running);
  next.kill();
  next.waitForFinished(5000);
}

// A first copy that has stopped, its name or socket still there, gets the request but never
// answers: the later copy gives up after its wait, says so, and does not run either.
TEST_P(ProgramCopies, ALaterCopyWhoseRequestGoesUnansweredSaysSo) {
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());
  ASSERT_EQ(kill(static_cast<pid_t>(program.processId()), SIGSTOP), 0);
  QProcess later;
  ASSERT_TRUE(start(later));
  ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(later.readAllStandardError()),
            "Varnel: すでに起動していますが、起動中の Varnel が応答しません。\n");
  kill(static_cast<pid_t>(program.processId()), SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Buses, ProgramCopies, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "SessionBus" : "NoSessionBus");
                         });

// With a notification service on the session bus.
class ProgramNotices : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ASSERT_TRUE(notifications.start());
    sessionBus = notifications.address();
  }

  // The summaries of the notifications so far, oldest first.
  QStringList summaries() {
    QStringList out;
    for (const NotifyCall& c : notifications.notifyCalls()) out << c.summary;
    return out;
  }

  NotificationMock notifications;
};

TEST_F(ProgramNotices, WarningComesBeforeTheHangUpAndTheCutOffAfterIt) {
  writeProfile("[Settings]\nObsTime=2\nHangUpTime=3\nWarnBefore=2\n");
  followLines = true;
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());
  ASSERT_TRUE(mock.addDialUp("7", "gsm", 2));

  // The notifications first, then the hang-ups: whatever is seen told was sent before.
  bool warnedBeforeHangUp = false;
  bool cutOffBeforeHangUp = false;
  ASSERT_TRUE(waitUntil([&] {
    const QStringList told = summaries();
    const bool hungUp = !mock.deactivateCalls().isEmpty();
    if (told.size() == 1 && !hungUp) warnedBeforeHangUp = true;
    if (told.size() >= 2 && !hungUp) cutOffBeforeHangUp = true;
    return told.size() >= 2;
  }));
  EXPECT_TRUE(warnedBeforeHangUp);
  EXPECT_FALSE(cutOffBeforeHangUp);
  EXPECT_FALSE(mock.deactivateCalls().isEmpty());

  // Nothing more is told of the call once the program has seen it end.
  ASSERT_TRUE(takes({"LineUp", "NetUp", "NetDown", "LineDown"}));
  const auto calls = notifications.notifyCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].appName, "Varnel");
  EXPECT_EQ(calls[0].summary, "まもなく上限です");
  EXPECT_EQ(calls[0].body, "接続時間の上限まで残り約2秒です。");
  EXPECT_EQ(calls[1].summary, "回線を切断しました");
  EXPECT_TRUE(
      calls[1].body.startsWith("接続時間が上限に達したため回線を切断しました。\n使用時間 "));
  EXPECT_TRUE(calls[1].body.endsWith("（上限 3秒）"));
}

// How the service answers a hang-up, and the reason the user is given for it.
struct Refusal {
  const char* name;
  const char* deactivate;  // the mock's DeactivateConnection
  const char* reason;
  bool accepted;  // then the cut-off is told before the line is found still up
};

class ProgramRefusals : public ProgramNotices, public testing::WithParamInterface<Refusal> {};

TEST_P(ProgramRefusals, AreToldOnceWithTheReasonWhileTheHangUpIsRepeated) {
  // The service keeps the line whatever it answers.
  QDBusConnection bus = QDBusConnection::connectToBus(mock.address(), "refusing driver");
  auto refuse = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager",
                                               "/org/freedesktop/NetworkManager",
                                               "org.freedesktop.DBus.Mock", "AddMethod");
  refuse << "org.freedesktop.NetworkManager"
         << "DeactivateConnection"
         << "o"
         << "" << GetParam().deactivate;
  ASSERT_EQ(bus.call(refuse, QDBus::Block, 3000).type(), QDBusMessage::ReplyMessage);
  QDBusConnection::disconnectFromBus("refusing driver");

  writeProfile("[Settings]\nObsTime=2\nHangUpTime=2\nWarnBefore=0\n");
  captureErrors = true;
  ASSERT_TRUE(startProgram());
  ASSERT_TRUE(firstPeriodBegun());
  ASSERT_TRUE(mock.addDialUp("7", "gsm", 2));

  ASSERT_TRUE(waitUntil([&] { return summaries().contains("回線を切断できません"); }, 20000));
  const auto hangUpsWhenTold = mock.deactivateCalls().size();
  // Twice more since.
  EXPECT_TRUE(waitUntil([&] { return mock.deactivateCalls().size() >= hangUpsWhenTold + 2; }));
  const QStringList told = GetParam().accepted
                               ? QStringList{"回線を切断しました", "回線を切断できません"}
                               : QStringList{"回線を切断できません"};
  EXPECT_EQ(summaries(), told);
  EXPECT_EQ(notifications.notifyCalls().back().body,
            QString("回線の切断を要求しましたが、受け付けられませんでした。\n理由: ") +
                GetParam().reason);

  const QStringList errors = QString::fromUtf8(program.readAllStandardError())
                                 .split('\n', Qt::SkipEmptyParts)
                                 .filter("回線の切断が受け付けられませんでした");
  EXPECT_EQ(errors, QStringList{QString("varnel: 回線の切断が受け付けられませんでした: ") +
                                GetParam().reason});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProgramRefusals,
    testing::Values(
        Refusal{"ErrorReply",
                "raise dbus.exceptions.DBusException('Not authorized to control networking.', "
                "name='org.freedesktop.NetworkManager.PermissionDenied')",
                "Not authorized to control networking.", false},
        Refusal{"AcceptedButIgnored", "",
                "切断を要求してから10秒たっても回線がつながったままです。", true}),
    [](const testing::TestParamInfo<Refusal>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace varnel::test
