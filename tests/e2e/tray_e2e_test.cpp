// The tray of the real program on the X rig: trayer as the XEmbed tray host, clicked and read
// from outside; then the StatusNotifierItem path against a stand-in watcher on a private session
// bus. NetworkManager is the stand-in of the other tests, restarted empty for every test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <memory>
#include <optional>

#include "nm_mock.h"
#include "x_rig.h"

namespace varnel::test {
namespace {

const QString MonitorTitle = QStringLiteral("Varnel Version 1.0");
const QString AboutTitle = QStringLiteral("Varnel のバージョン情報");

XRig* rig = nullptr;
NmMock* mock = nullptr;

// Where the screenshot script wants the pictures; empty in an ordinary run.
QString screenshotDir() {
  return qEnvironmentVariable("VARNEL_SCREENSHOT_DIR");
}

// A pause for what must not happen: nothing is there to wait for.
void quietFor(int ms) {
  XRig::waitFor([] { return false; }, ms);
}

class Program {
 public:
  explicit Program(const QString& sessionBus = {}) {
    QProcessEnvironment env = rig->programEnvironment(mock->address());
    if (!sessionBus.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(VARNEL_PROGRAM, {});
    process_.waitForStarted(5000);
  }
  ~Program() {
    process_.kill();
    process_.waitForFinished(5000);
  }

  // The program's visible windows with their client rectangles.
  QList<std::pair<QString, QRect>> windows() const {
    QList<std::pair<QString, QRect>> out;
    const auto found = rig->tool(
        "xdotool", {"search", "--onlyvisible", "--pid", QString::number(process_.processId())});
    for (const QString& w : found.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
      if (const auto r = rig->clientRect(w)) out.push_back({w, *r});
    }
    return out;
  }

 private:
  QProcess process_;
};

class XEmbedTray : public testing::Test {
 protected:
  void SetUp() override {
    mock->stopService();
    ASSERT_TRUE(mock->startService());
    ASSERT_TRUE(rig->writeProfile({}));
    program = std::make_unique<Program>();
    ASSERT_TRUE(XRig::waitFor([&] { return findIcon(); })) << "no icon in the tray";
  }

  void TearDown() override {
    program.reset();
    rig->key("Escape");  // whatever menu is left open
  }

  // The icon is the program's one small window, embedded in the tray at the bottom right.
  bool findIcon() {
    for (const auto& [w, r] : program->windows()) {
      if (r.width() <= 32 && r.height() <= 32 && r.top() > 700) {
        icon = w;
        iconAt = r.center();
        return true;
      }
    }
    return false;
  }

  QSet<QString> windowIds() const {
    QSet<QString> ids;
    for (const auto& [w, r] : program->windows()) ids.insert(w);
    return ids;
  }

  // Right press on the icon; the menu's window, or nothing.
  std::optional<QString> openMenu() {
    const QSet<QString> before = windowIds();
    rig->click(iconAt.x(), iconAt.y(), 3);
    std::optional<QString> menu;
    XRig::waitFor([&] {
      for (const auto& [w, r] : program->windows()) {
        if (!before.contains(w) && r.width() > 32) menu = w;
      }
      return menu.has_value();
    });
    return menu;
  }

  bool isOpen(const QString& window) const { return windowIds().contains(window); }
  bool closes(const QString& window) const {
    return XRig::waitFor([&] { return !isOpen(window); });
  }

  void keys(const QStringList& names) {
    rig->tool("xdotool", QStringList{"key", "--delay", "30"} + names);
  }

  // Shown, in front and above ordinary windows.
  void expectMonitorInFront() {
    ASSERT_TRUE(XRig::waitFor([] { return !rig->windowsNamed(MonitorTitle).isEmpty(); }))
        << "the monitor window is not shown";
    const QString id = rig->windowsNamed(MonitorTitle).front();
    EXPECT_TRUE(XRig::waitFor(
        [&] { return rig->tool("xdotool", {"getactivewindow"}).value_or("").trimmed() == id; }));
    EXPECT_TRUE(rig->property(id, "_NET_WM_STATE").value_or("").contains("_NET_WM_STATE_ABOVE"));
  }

  std::unique_ptr<Program> program;
  QString icon;
  QPoint iconAt;
};

// Keyboard order over the usable entries: with no line モニタを開く, 設定, バージョン情報, 接続,
// 終了 (切断 grayed is passed by); with a line up the fourth is 切断.
const QStringList FourthEntry{"Down", "Down", "Down", "Down", "Return"};

TEST_F(XEmbedTray, LeftPressShowsTheMonitorInFront) {
  EXPECT_TRUE(rig->windowsNamed(MonitorTitle).isEmpty());
  rig->click(iconAt.x(), iconAt.y(), 1);
  expectMonitorInFront();
}

TEST_F(XEmbedTray, NoLineHangUpIsGrayedAndConnectAsksForTheConnection) {
  const QString profile = mock->addProfile("dial", "gsm", 7);
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu";
  if (!screenshotDir().isEmpty()) {
    quietFor(300);
    rig->screenshot(screenshotDir() + "/tray-menu-screen.png");
  }
  keys({"h"});  // grayed: the menu stays open and nothing is asked
  quietFor(300);
  EXPECT_TRUE(isOpen(*menu));
  keys(FourthEntry);
  EXPECT_TRUE(closes(*menu));
  EXPECT_TRUE(XRig::waitFor([] { return !mock->activateCalls().isEmpty(); }));
  EXPECT_EQ(mock->activateCalls(), QStringList{profile});
  EXPECT_TRUE(mock->deactivateCalls().isEmpty());
}

TEST_F(XEmbedTray, LineUpConnectIsGrayedAndHangUpEndsTheOldestConnection) {
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(mock->addDialUp("2", "gsm", 2));
  quietFor(600);  // the watcher polls every 200 ms
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu";
  keys({"d"});  // grayed
  quietFor(300);
  EXPECT_TRUE(isOpen(*menu));
  keys(FourthEntry);
  EXPECT_TRUE(closes(*menu));
  EXPECT_TRUE(XRig::waitFor([] { return !mock->deactivateCalls().isEmpty(); }));
  EXPECT_EQ(mock->deactivateCalls(), QStringList{NmMock::activePath("1")});
  EXPECT_TRUE(mock->activateCalls().isEmpty());
}

TEST_F(XEmbedTray, MenuClosedWithoutAChoiceSendsNothing) {
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  quietFor(600);
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu";
  keys({"Escape"});
  EXPECT_TRUE(closes(*menu));
  quietFor(300);
  EXPECT_TRUE(mock->deactivateCalls().isEmpty());
  EXPECT_TRUE(rig->windowsNamed(MonitorTitle).isEmpty());
}

TEST_F(XEmbedTray, ShowMonitorEntryDoesWhatALeftPressDoes) {
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu";
  keys({"o"});
  EXPECT_TRUE(closes(*menu));
  expectMonitorInFront();
}

TEST_F(XEmbedTray, AboutEntryOpensTheAboutBoxAndNoMenuOpensOverIt) {
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu";
  keys({"a"});
  EXPECT_TRUE(closes(*menu));
  ASSERT_TRUE(XRig::waitFor([] { return !rig->windowsNamed(AboutTitle).isEmpty(); }));
  const QSet<QString> before = windowIds();
  rig->click(iconAt.x(), iconAt.y(), 3);
  quietFor(500);
  EXPECT_EQ(windowIds() - before, QSet<QString>{});
}

TEST_F(XEmbedTray, RightPressInTheMonitorWindowOpensNoMenu) {
  rig->click(iconAt.x(), iconAt.y(), 1);
  expectMonitorInFront();
  const QString window = rig->windowsNamed(MonitorTitle).front();
  const QRect client = *rig->clientRect(window);
  const auto all = [] {
    return rig->tool("xdotool", {"search", "--onlyvisible", "--name", ""}).value_or("");
  };
  const QString before = all();
  // Left of the buttons, clear of every control.
  rig->click(client.left() + 10, client.bottom() - 15, 3);
  quietFor(500);
  // No window at all: neither a menu of the program nor one of the window manager.
  EXPECT_EQ(all(), before);
}

TEST_F(XEmbedTray, IconComesBackWhenTheTrayRestarts) {
  const QString old = icon;
  ASSERT_TRUE(rig->restartTray());
  // Qt embeds a new window in the new tray.
  EXPECT_TRUE(XRig::waitFor([&] { return findIcon() && icon != old; })) << "no icon again";
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu from the new icon";
  keys({"Escape"});
  EXPECT_TRUE(closes(*menu));
}

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  varnel::test::XRig rig;
  if (!rig.start(true)) {
    fprintf(stderr, "the X rig (Xvfb, openbox, trayer) did not start\n");
    return 1;
  }
  varnel::test::NmMock mock;
  if (!mock.start()) {
    fprintf(stderr, "the NetworkManager stand-in did not start\n");
    return 1;
  }
  varnel::test::rig = &rig;
  varnel::test::mock = &mock;
  const int code = RUN_ALL_TESTS();
  mock.stop();
  rig.stop();
  return code;
}
