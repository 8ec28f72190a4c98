// The idle hang-up, the cap per call and 詳細設定 in the real program on a real X server: the
// line is the NetworkManager stand-in's, its traffic a statistics folder under the program's
// machine root, and 詳細設定 is opened from the tray menu as a user does.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <csignal>
#include <cstdint>

#include "e2e_main.h"
#include "wait.h"

namespace varnel::test {
namespace {

const QString AdvancedTitle = QStringLiteral("詳細設定");

class CallRulesOnX : public testing::Test {
 protected:
  void SetUp() override {
    program.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    program.setProcessEnvironment(rig->programEnvironment(mock->address()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(QDir().mkpath(statistics()));
    count(0);
    traffic.setInterval(200);
    QObject::connect(&traffic, &QTimer::timeout, [this] { count(bytes + bytesPerLook); });
  }
  void TearDown() override {
    traffic.stop();
    program.kill();
    program.waitForFinished(5000);
    mock->remove(line);
    rig->writeProfile({});
  }

  // ppp0's counters, as the kernel shows them: each file replaced whole, since the kernel's are
  // never seen half written and the program takes an empty one for a counter it cannot read.
  QString statistics() const { return rig->machineRoot() + "/sys/class/net/ppp0/statistics"; }
  void count(std::uint64_t total) {
    bytes = total;
    sinceTraffic.start();
    for (const char* name : {"/rx_bytes", "/tx_bytes"}) {
      QSaveFile file(statistics() + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::number(static_cast<qulonglong>(total)) + '\n');
      ASSERT_TRUE(file.commit());
    }
  }

  // The program on `profile`, with its icon in the tray, and then a gsm line on ppp0.
  void start(const QByteArray& profile) {
    ASSERT_TRUE(rig->writeProfile(profile));
    program.start(VARNEL_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return icon().has_value(); })) << "no icon in the tray";
    ASSERT_FALSE(mock->addDialUpOnDevice(line, "gsm", 2, "ttyUSB0", "ppp0").isEmpty());
    since.start();
  }

  std::optional<QPoint> icon() const {
    for (const QString& w : windows()) {
      const auto r = rig->clientRect(w);
      if (r && r->width() <= 32 && r->height() <= 32 && r->top() > 700) return r->center();
    }
    return std::nullopt;
  }

  QStringList windows() const {
    return rig
        ->tool("xdotool",
               {"search", "--onlyvisible", "--pid", QString::number(program.processId())})
        .value_or(QString())
        .split('\n', Qt::SkipEmptyParts);
  }

  // Right press on the icon, then the entry's access key once the menu holds the keyboard.
  void menuEntry(const QString& key) {
    const auto at = icon();
    ASSERT_TRUE(at.has_value());
    rig->click(at->x(), at->y(), 3);
    ASSERT_TRUE(waitUntil([] { return rig->keyboardGrabbed(); })) << "no menu";
    rig->key(key);
  }

  bool hungUp() const { return mock->deactivateCalls().contains(NmMock::activePath(line)); }
  bool hangsUp() const {
    return waitUntil([this] { return hungUp(); });
  }

  QString line = QStringLiteral("1");
  QProcess program;
  QTimer traffic;
  std::uint64_t bytes = 0;
  std::uint64_t bytesPerLook = 0;
  QElapsedTimer since;  // from the line's start
  // From the last write of the counters: the stop of the traffic can come up to a look later.
  QElapsedTimer sinceTraffic;
};

// A window of 3 s and 1024 bytes a minute: 51 bytes in a window.
TEST_F(CallRulesOnX, AQuietLineIsHungUpAfterTheIdleTime) {
  line = QStringLiteral("11");
  start("[Settings]\nIdleHangUp=3\n[Data]\nResetDayNext=20991201\n");
  ASSERT_TRUE(hangsUp());
  EXPECT_GE(since.elapsed(), 3000);
}

TEST_F(CallRulesOnX, ABusyLineStaysUpUntilItGoesQuiet) {
  line = QStringLiteral("12");
  bytesPerLook = 500;  // 2500 bytes a second
  traffic.start();
  start("[Settings]\nIdleHangUp=3\n[Data]\nResetDayNext=20991201\n");
  // Two windows of traffic, then none.
  quietFor(6000);
  ASSERT_FALSE(hungUp()) << "a busy line was hung up";
  traffic.stop();
  ASSERT_TRUE(hangsUp());
  EXPECT_GE(sinceTraffic.elapsed(), 2900);  // the window since the last traffic, less the look's lag
}

TEST_F(CallRulesOnX, ACallReachingTheCapIsHungUp) {
  line = QStringLiteral("13");
  bytesPerLook = 500;
  traffic.start();  // busy: only the cap can end it
  start("[Settings]\nMaxCallTime=2\n[Data]\nResetDayNext=20991201\n");
  ASSERT_TRUE(hangsUp());
  EXPECT_GE(since.elapsed(), 2000);
}

// IdleBytes raised in 詳細設定 makes a line that was busy by the old rate an idle one: the new
// value is stored and counts from the next tick, without a restart.
TEST_F(CallRulesOnX, ValuesSetInTheDialogAreStoredAndTakeEffectAtOnce) {
  line = QStringLiteral("14");
  bytesPerLook = 500;  // 150000 bytes a minute
  traffic.start();
  start("[Settings]\nIdleHangUp=3\n[Data]\nResetDayNext=20991201\n");
  quietFor(4000);
  ASSERT_FALSE(hungUp()) << "a busy line was hung up";

  menuEntry("v");
  ASSERT_TRUE(waitUntil([] { return !rig->windowsNamed(AdvancedTitle).isEmpty(); }));
  rig->tool("xdotool", {"windowactivate", "--sync", rig->windowsNamed(AdvancedTitle).back()});
  if (!screenshotDir().isEmpty()) rig->screenshot(screenshotDir() + "/advanced-dialog-x.png");
  // From the first threshold's minutes to IdleBytes: eight tab stops.
  for (int i = 0; i < 8; ++i) rig->key("Tab");
  rig->type("999999");
  rig->key("Return");
  ASSERT_TRUE(waitUntil([] { return rig->windowsNamed(AdvancedTitle).isEmpty(); }));
  EXPECT_TRUE(waitUntil([] {
    return rig->storedText("Settings/IdleBytes") == QStringLiteral("999999");
  })) << rig->profileText().toStdString();
  // The idle time was left as shown (1 minute, rounded up): its stored 3 s stay.
  EXPECT_EQ(rig->storedText("Settings/IdleHangUp"), QStringLiteral("3"));
  EXPECT_TRUE(hangsUp()) << "the new rate did not count";
}

}  // namespace
}  // namespace varnel::test
