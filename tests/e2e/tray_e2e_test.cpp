// The tray of the real program on the X rig: trayer as the XEmbed tray host, clicked and read
// from outside; then the StatusNotifierItem path against a stand-in watcher on a private session
// bus. NetworkManager is the stand-in of the other tests, restarted empty for every test.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include "e2e_main.h"

namespace varnel::test {
namespace {

// The program has read the active connections: its watcher knows of them.
testing::AssertionResult seen(const QStringList& names) {
  for (const QString& name : names) {
    if (!waitUntil([&] { return mock->activeRead(name); })) {
      return testing::AssertionFailure() << "connection " << name.toStdString() << " not read";
    }
  }
  return testing::AssertionSuccess();
}

// Children die with the test, even when it crashes.
void dieWithTheTest(QProcess& p) {
  p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

class Program {
 public:
  explicit Program(const QString& sessionBus = {}) {
    dieWithTheTest(process_);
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
  void SetUp() override { start(); }

  void start(const QByteArray& profile = {}) {
    program.reset();
    mock->stopService();
    ASSERT_TRUE(mock->startService());
    ASSERT_TRUE(rig->writeProfile(profile));
    program = std::make_unique<Program>();
    ASSERT_TRUE(waitUntil([&] { return findIcon(); })) << "no icon in the tray";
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

  // Right press on the icon; the menu's window once it is up and holds the keyboard, or
  // nothing.
  std::optional<QString> openMenu() {
    const QSet<QString> before = windowIds();
    lastPress.waitOut();
    rig->click(iconAt.x(), iconAt.y(), 3);
    std::optional<QString> menu;
    if (!waitUntil([&] {
          for (const auto& [w, r] : program->windows()) {
            if (!before.contains(w) && r.width() > 32) menu = w;
          }
          return menu.has_value() && rig->keyboardGrabbed();
        })) {
      return std::nullopt;
    }
    lastPress.handled();
    return menu;
  }

  // Opens the menu until it shows the entries usable as `usable`, top to bottom: the watcher
  // gives the program a new line a moment after it read it, and an open menu keeps the graying
  // it opened with. The menu's window, or nothing.
  std::optional<QString> openMenuShowing(const std::vector<bool>& usable) {
    std::optional<QString> menu;
    const bool shown = waitUntil(
        [&] {
          menu = openMenu();
          if (!menu) return false;
          // The entries are drawn a moment after the menu takes the keyboard.
          if (waitUntil([&] { return rig->menuEntries(*menu) == usable; }, 3000)) return true;
          keys({"Escape"});  // and open it afresh
          EXPECT_TRUE(closes(*menu));
          return false;
        },
        30000);
    return shown ? menu : std::nullopt;
  }

  bool isOpen(const QString& window) const { return windowIds().contains(window); }
  bool closes(const QString& window) const {
    return waitUntil([&] { return !isOpen(window); });
  }

  void keys(const QStringList& names) {
    rig->tool("xdotool", QStringList{"key", "--delay", "30"} + names);
  }

  // Shown, in front and above ordinary windows.
  void expectMonitorInFront() {
    ASSERT_TRUE(waitUntil([] { return !rig->windowsNamed(MonitorTitle).isEmpty(); }))
        << "the monitor window is not shown";
    const QString id = rig->windowsNamed(MonitorTitle).front();
    EXPECT_TRUE(waitUntil(
        [&] { return rig->tool("xdotool", {"getactivewindow"}).value_or("").trimmed() == id; }));
    EXPECT_TRUE(rig->property(id, "_NET_WM_STATE").value_or("").contains("_NET_WM_STATE_ABOVE"));
  }

  std::unique_ptr<Program> program;
  QString icon;
  QPoint iconAt;
  SincePress lastPress;
};

// Keyboard order over the usable entries: with no line モニタを開く, 設定, 詳細設定, 利用履歴,
// バージョン情報, 接続, 終了 (切断 grayed is passed by); with a line up the sixth is 切断.
const QStringList SixthEntry{"Down", "Down", "Down", "Down", "Down", "Down", "Return"};

TEST_F(XEmbedTray, StartsNoSessionBusWhereNoneIsAnnounced) {
  // libdbus's autolaunch would leave a dbus-daemon running and its address under ~/.dbus.
  const QString written = rig->home() + "/.dbus";
  QDir(written).removeRecursively();
  start();
  program.reset();
  EXPECT_FALSE(QFileInfo::exists(written));
}

TEST_F(XEmbedTray, LeftPressShowsTheMonitorInFront) {
  EXPECT_TRUE(rig->windowsNamed(MonitorTitle).isEmpty());
  rig->click(iconAt.x(), iconAt.y(), 1);
  expectMonitorInFront();
}

TEST_F(XEmbedTray, NoLineHangUpIsGrayedAndConnectAsksForTheConnection) {
  const QString profile = mock->addProfile("dial", "gsm", 7);
  // 切断 grayed.
  const auto menu = openMenuShowing({true, true, true, true, true, true, false, true});
  ASSERT_TRUE(menu) << "no menu with no line";
  keys({"h"});  // grayed: the menu stays open and nothing is asked
  quietFor(300);
  EXPECT_TRUE(isOpen(*menu));
  keys(SixthEntry);
  EXPECT_TRUE(closes(*menu));
  EXPECT_TRUE(waitUntil([] { return !mock->activateCalls().isEmpty(); }));
  EXPECT_EQ(mock->activateCalls(), QStringList{profile});
  EXPECT_TRUE(mock->deactivateCalls().isEmpty());
}

TEST_F(XEmbedTray, LineUpConnectIsGrayedAndHangUpEndsTheOldestConnection) {
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(mock->addDialUp("2", "gsm", 2));
  ASSERT_TRUE(seen({"1", "2"}));
  // モニタを開く, 設定, 詳細設定, 利用履歴, バージョン情報, 接続 grayed, 切断, 終了.
  const auto menu = openMenuShowing({true, true, true, true, true, false, true, true});
  ASSERT_TRUE(menu) << "no menu with the line up";
  if (!screenshotDir().isEmpty()) {
    // The menu and the icon below it, with a margin.
    const QRect area =
        rig->clientRect(*menu)->united(QRect(iconAt, QSize(1, 1))).adjusted(-16, -16, 16, 12);
    rig->screenshot()
        .copy(area.intersected(QRect(0, 0, 1024, 768)))
        .save(screenshotDir() + "/tray-menu.png");
  }
  keys({"d"});  // grayed
  quietFor(300);
  EXPECT_TRUE(isOpen(*menu));
  keys(SixthEntry);
  EXPECT_TRUE(closes(*menu));
  EXPECT_TRUE(waitUntil([] { return !mock->deactivateCalls().isEmpty(); }));
  EXPECT_EQ(mock->deactivateCalls(), QStringList{NmMock::activePath("1")});
  EXPECT_TRUE(mock->activateCalls().isEmpty());
}

TEST_F(XEmbedTray, MenuClosedWithoutAChoiceSendsNothing) {
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(seen({"1"}));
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
  ASSERT_TRUE(waitUntil([] { return !rig->windowsNamed(AboutTitle).isEmpty(); }));
  const QSet<QString> before = windowIds();
  lastPress.waitOut();  // else the press is ignored as half of a double-click, box or no box
  rig->click(iconAt.x(), iconAt.y(), 3);
  quietFor(500);
  EXPECT_EQ(windowIds() - before, QSet<QString>{});
}

TEST_F(XEmbedTray, RightPressInTheMonitorWindowOpensNoMenu) {
  rig->click(iconAt.x(), iconAt.y(), 1);
  ASSERT_NO_FATAL_FAILURE(expectMonitorInFront());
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

TEST_F(XEmbedTray, WithoutANotificationServiceTheCutOffShowsAtTheIcon) {
  // No session bus: the notice falls back to the icon's own message.
  start("[Settings]\nObsTime=1\nHangUpTime=1\n");
  const QSet<QString> before = windowIds();
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(waitUntil([] { return !mock->deactivateCalls().isEmpty(); }));
  std::optional<QRect> message;
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& [w, r] : program->windows()) {
      if (!before.contains(w) && r.width() > 32) message = r;
    }
    return message.has_value();
  })) << "no message at the icon";
  if (message && !screenshotDir().isEmpty()) {
    quietFor(300);
    rig->screenshot()
        .copy(message->adjusted(-16, -16, 16, 40).intersected(QRect(0, 0, 1024, 768)))
        .save(screenshotDir() + "/tray-message.png");
  }
}

TEST_F(XEmbedTray, IconComesBackWhenTheTrayRestarts) {
  const QString old = icon;
  ASSERT_TRUE(rig->restartTray());
  // Qt embeds a new window in the new tray.
  EXPECT_TRUE(waitUntil([&] { return findIcon() && icon != old; })) << "no icon again";
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "no menu from the new icon";
  keys({"Escape"});
  EXPECT_TRUE(closes(*menu));
}

// A panel that speaks StatusNotifierItem: a private session bus with python3-dbusmock standing in
// for org.kde.StatusNotifierWatcher, which says that a host is registered and takes items.
class StatusNotifierPanel {
 public:
  static inline const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  static inline const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
  static inline const QString Mock = QStringLiteral("org.freedesktop.DBus.Mock");

  ~StatusNotifierPanel() {
    if (bus_) {
      bus_.reset();
      QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    }
    for (QProcess* p : {&watcher_, &daemon_}) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(3000);
    }
  }

  bool start() {
    dieWithTheTest(daemon_);
    dieWithTheTest(watcher_);
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000) ||
        !waitUntil([&] { return daemon_.waitForReadyRead(50) || daemon_.canReadLine(); })) {
      return false;
    }
    address = QString::fromUtf8(daemon_.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    watcher_.setProcessEnvironment(env);
    watcher_.setStandardOutputFile(QProcess::nullDevice());
    watcher_.start("/usr/bin/python3",
                   {"-m", "dbusmock", "--session", Watcher, WatcherPath, Watcher});
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("panel")));
    return watcher_.waitForStarted(5000) && bus_->isConnected() &&
           waitUntil([&] { return bus_->interface()->isServiceRegistered(Watcher).value(); },
                     10000) &&
           call(Watcher, WatcherPath, Mock, "AddProperty",
                {Watcher, "IsStatusNotifierHostRegistered",
                 QVariant::fromValue(QDBusVariant(true))}) &&
           call(Watcher, WatcherPath, Mock, "AddMethod",
                {Watcher, "RegisterStatusNotifierItem", "s", "", ""});
  }

  std::optional<QDBusMessage> call(const QString& service, const QString& path,
                                   const QString& iface, const QString& method,
                                   const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, method);
    m.setArguments(args);
    const QDBusMessage reply = bus_->call(m, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
  }

  // The bus name the program's item registered with the watcher, once it has.
  QString registeredItem() {
    const auto reply =
        call(Watcher, WatcherPath, Mock, "GetMethodCalls", {"RegisterStatusNotifierItem"});
    if (!reply) return {};
    const QDBusArgument calls = reply->arguments().value(0).value<QDBusArgument>();
    QString service;
    calls.beginArray();
    while (!calls.atEnd()) {
      quint64 at = 0;
      QVariantList args;
      calls.beginStructure();
      calls >> at >> args;
      calls.endStructure();
      service = args.value(0).toString();
    }
    calls.endArray();
    return service;
  }

  QString address;

 private:
  QProcess daemon_;
  QProcess watcher_;
  std::unique_ptr<QDBusConnection> bus_;
};

struct PanelEntry {
  int id = 0;
  QString label;
  bool separator = false;
  bool enabled = true;
};

class StatusNotifierTray : public testing::Test {
 protected:
  void SetUp() override {
    mock->stopService();
    ASSERT_TRUE(mock->startService());
    ASSERT_TRUE(rig->writeProfile({}));
    ASSERT_TRUE(panel.start()) << "no stand-in watcher";
    program = std::make_unique<Program>(panel.address);
    ASSERT_TRUE(waitUntil([&] { return !(item = panel.registeredItem()).isEmpty(); }))
        << "the item did not register with the watcher";
  }

  QVariant itemProperty(const QString& name) {
    const auto reply = panel.call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                  "Get", {"org.kde.StatusNotifierItem", name});
    return reply ? reply->arguments().value(0).value<QDBusVariant>().variant() : QVariant();
  }

  // What a panel does as it opens the menu: tell the item, then read the layout.
  QList<PanelEntry> openMenu() {
    const QString path = itemProperty("Menu").value<QDBusObjectPath>().path();
    const QString menu = QStringLiteral("com.canonical.dbusmenu");
    panel.call(item, path, menu, "AboutToShow", {0});
    const auto reply = panel.call(item, path, menu, "GetLayout", {0, -1, QStringList{}});
    if (!reply) return {};
    const QDBusArgument layout = reply->arguments().value(1).value<QDBusArgument>();
    QList<PanelEntry> entries;
    int id = 0;
    QVariantMap props;
    layout.beginStructure();
    layout >> id >> props;
    layout.beginArray();
    while (!layout.atEnd()) {
      QDBusVariant child;
      layout >> child;
      const QDBusArgument entry = child.variant().value<QDBusArgument>();
      PanelEntry e;
      entry.beginStructure();
      entry >> e.id >> props;
      e.label = props.value("label").toString();
      e.separator = props.value("type").toString() == "separator";
      e.enabled = props.value("enabled", true).toBool();
      entry.endStructure();
      entries.push_back(e);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
  }

  StatusNotifierPanel panel;
  std::unique_ptr<Program> program;
  QString item;
};

TEST_F(StatusNotifierTray, ItemCarriesTheTip) {
  const QDBusArgument tip = itemProperty("ToolTip").value<QDBusArgument>();
  QString icon, title;
  tip.beginStructure();
  tip >> icon;
  tip.beginArray();
  while (!tip.atEnd()) {
    int w = 0, h = 0;
    QByteArray data;
    tip.beginStructure();
    tip >> w >> h >> data;
    tip.endStructure();
  }
  tip.endArray();
  tip >> title;
  tip.endStructure();
  EXPECT_EQ(title, "Varnel");
}

TEST_F(StatusNotifierTray, ActivateOpensTheMonitorWindow) {
  EXPECT_TRUE(rig->windowsNamed(MonitorTitle).isEmpty());
  ASSERT_TRUE(
      panel.call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0}));
  EXPECT_TRUE(waitUntil([] { return !rig->windowsNamed(MonitorTitle).isEmpty(); }));
}

TEST_F(StatusNotifierTray, ExportedMenuHoldsTheEntriesGrayedWhenItOpens) {
  const auto shown = [](const QList<PanelEntry>& entries) {
    QStringList out;
    for (const PanelEntry& e : entries) {
      out << (e.separator ? QStringLiteral("-") : e.label + (e.enabled ? "" : " (grayed)"));
    }
    return out;
  };
  EXPECT_EQ(shown(openMenu()),
            (QStringList{"モニタを開く(_O)", "-", "設定(_S)", "詳細設定(_V)", "-", "利用履歴(_L)",
                         "-", "バージョン情報(_A)", "-", "接続(_D)", "切断(_H) (grayed)", "-",
                         "終了(_X)"}));

  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(mock->addDialUp("2", "gsm", 2));
  ASSERT_TRUE(seen({"1", "2"}));
  // The watcher gives the program the lines a moment after it read them.
  QList<PanelEntry> lineUp;
  ASSERT_TRUE(waitUntil([&] {
    lineUp = openMenu();
    return lineUp.size() == 13 && lineUp[10].enabled;
  })) << "切断 never usable";
  EXPECT_EQ(shown(lineUp),
            (QStringList{"モニタを開く(_O)", "-", "設定(_S)", "詳細設定(_V)", "-", "利用履歴(_L)",
                         "-", "バージョン情報(_A)", "-", "接続(_D) (grayed)", "切断(_H)", "-",
                         "終了(_X)"}));

  ASSERT_EQ(lineUp.size(), 13);
  const QString path = itemProperty("Menu").value<QDBusObjectPath>().path();
  ASSERT_TRUE(
      panel.call(item, path, "com.canonical.dbusmenu", "Event",
                 {lineUp[10].id, "clicked", QVariant::fromValue(QDBusVariant(QString())), 0u}));
  EXPECT_TRUE(waitUntil([] { return !mock->deactivateCalls().isEmpty(); }));
  EXPECT_EQ(mock->deactivateCalls(), QStringList{NmMock::activePath("1")});
}

TEST_F(StatusNotifierTray, WhileTheAboutBoxIsOpenEveryEntryIsGrayed) {
  const QList<PanelEntry> entries = openMenu();
  ASSERT_EQ(entries.size(), 13);
  const QString path = itemProperty("Menu").value<QDBusObjectPath>().path();
  ASSERT_TRUE(
      panel.call(item, path, "com.canonical.dbusmenu", "Event",
                 {entries[7].id, "clicked", QVariant::fromValue(QDBusVariant(QString())), 0u}));
  ASSERT_TRUE(waitUntil([] { return !rig->windowsNamed(AboutTitle).isEmpty(); }));
  const QList<PanelEntry> overTheBox = openMenu();
  ASSERT_EQ(overTheBox.size(), 13);
  for (const PanelEntry& e : overTheBox) {
    if (!e.separator) {
      EXPECT_FALSE(e.enabled) << e.label.toStdString();
    }
  }
}

}  // namespace
}  // namespace varnel::test
