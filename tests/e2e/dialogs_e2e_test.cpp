// The exit and settings commands on a real X server: the program runs in this process
// and gets its commands through its dispatcher, as the tray menu gives them; the dialogs and
// message boxes are found by their titles and driven with the keyboard from outside.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/program.h"
#include "e2e_main.h"
#include "resources/strings.h"

namespace varnel::test {
namespace {

const QString PasswordTitle = QStringLiteral("パスワード入力");
const QString SettingsTitle = QStringLiteral("Varnel の設定");
const QString MessageTitle = QStringLiteral("Varnel");

QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Acts on windows as they come up: each step waits for a window of its title, activates it and
// runs. The polling returns between steps, so a dialog closed by one step can end its loop
// before the next window comes up.
class WindowScript {
 public:
  WindowScript() {
    poll_.setInterval(50);
    QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
  }
  WindowScript& on(const QString& title, std::function<void()> act) {
    steps_.push_back({title, std::move(act)});
    return *this;
  }
  void start() { poll_.start(); }
  bool finished() const { return steps_.empty(); }

 private:
  void next() {
    if (busy_ || steps_.empty()) return;
    const QStringList found = rig->windowsNamed(steps_.front().title);
    if (found.isEmpty()) return;
    busy_ = true;
    rig->tool("xdotool", {"windowactivate", "--sync", found.back()});
    const std::function<void()> act = std::move(steps_.front().act);
    steps_.pop_front();
    act();
    busy_ = false;
    if (steps_.empty()) poll_.stop();
  }

  struct Step {
    QString title;
    std::function<void()> act;
  };
  std::deque<Step> steps_;
  QTimer poll_;
  bool busy_ = false;
};

class DialogsOnX : public testing::Test {
 protected:
  void TearDown() override {
    // An exit leaves Qt refusing to run any further event loop until the application's own
    // loop has run once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    if (monitor) monitor->destroy();
    monitor.reset();
    mock->remove("1");
    rig->writeProfile({});
  }

  void start(const QByteArray& profile) {
    ASSERT_TRUE(rig->writeProfile(profile));
    mock->forgetReads();  // the monitors of the tests before read the list too
    monitor = std::make_unique<Program>(platformUnder(rig->machineRoot().toStdString(), clock,
                                                      rig->profilePath(), rig->historyPath(),
                                                      mock->address()));
    monitor->create();
    monitor->window().ensureBuilt();  // the tests read its fields
    // Up once its watcher has read the connections, as a user finds it.
    ASSERT_TRUE(waitUntil([] { return mock->listRead(); })) << "the watcher read nothing";
  }

  // Runs a command inside an event loop of its own; gives the code the loop ended with when
  // the command ended it, or nullopt when the command returned and the program ran on.
  std::optional<int> runCommand(std::uint32_t id, WindowScript& script) {
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      script.start();
      monitor->command(id);
      // An exit has ended the loop already, which cancels this; else the program runs on.
      QTimer::singleShot(0, &loop, [&] { loop.exit(-1); });
    });
    QTimer::singleShot(20000, &loop, [&] { loop.exit(-2); });
    const int code = loop.exec();
    EXPECT_TRUE(script.finished()) << "a window did not come up";
    EXPECT_NE(code, -2) << "the command never returned";
    if (code == -1) return std::nullopt;
    return code;
  }

  // The program runs on when the monitor still answers its commands.
  bool runsOn() {
    monitor->command(command::showMonitor);
    const bool shown = waitUntil(
        [] { return !rig->windowsNamed(QStringLiteral("Varnel Version 1.0")).isEmpty(); });
    monitor->command(command::hideMonitor);
    return shown;
  }

  SystemClock clock;
  std::unique_ptr<Program> monitor;
};

TEST_F(DialogsOnX, ExitWithoutPasswordSavesEverythingAndEndsTheLoopWithZero) {
  start("[Settings]\nWinPos=\"300,200\"\nAdvTimeP=30\n[Data]\nTotalTimeP=77\n");
  WindowScript none;
  EXPECT_EQ(runCommand(command::exit, none), 0);
  const QString profile = rig->profileText();
  for (const char* key :
       {"FmtTime=", "ObsTime=", "ResetDay=", "HangUpTime=", "AdvTimeP=30",
        "AdvTimeI=", "Password=", "WinPos=", "ResetDayNext=", "TotalTimeP=77", "TotalTimeI="}) {
    EXPECT_TRUE(profile.contains(QString::fromLatin1(key))) << key << "\n" << profile.toStdString();
  }
  EXPECT_FALSE(runsOn());
}

TEST_F(DialogsOnX, AWrongPasswordKeepsItRunningTheRightOneEndsIt) {
  start("[Settings]\nPassword=Abc123\n");
  QString shown;
  WindowScript wrong;
  wrong
      .on(PasswordTitle,
          [] {
            rig->type("abc123");
            rig->key("Return");
          })
      .on(MessageTitle, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          shown = box->text();
        }
        rig->key("Return");
      });
  EXPECT_EQ(runCommand(command::exit, wrong), std::nullopt);
  EXPECT_EQ(shown, q(strings::WrongPassword));
  EXPECT_EQ(rig->storedText("Settings/Password"), QStringLiteral("Abc123")) << "nothing saved";
  EXPECT_TRUE(runsOn());

  WindowScript right;
  right.on(PasswordTitle, [] {
    rig->type("Abc123");
    rig->key("Return");
  });
  EXPECT_EQ(runCommand(command::exit, right), 0);
  EXPECT_TRUE(rig->storedText("Settings/Password").value_or("").startsWith("$argon2id$"));
}

TEST_F(DialogsOnX, ExitRightAfterAHangUpGetsTheGuardMessageAndRunsOn) {
  start("[Data]\nResetDayNext=20991201\n");
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(waitUntil(
      [&] { return monitor->window().controlText(MonitorControl::phoneStatus) == "通話中"; }));
  monitor->command(command::hangUpItem);
  QString shown;
  WindowScript guard;
  guard.on(MessageTitle, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
    }
    rig->key("Return");
  });
  EXPECT_EQ(runCommand(command::exit, guard), std::nullopt);
  EXPECT_EQ(shown, q(strings::ExitRefusedAfterHangUp));
  EXPECT_TRUE(runsOn());
}

// The format and the limit changed with the keyboard alone; the new limit lies under the net
// total of a line that is up, so the next tick hangs it up.
TEST_F(DialogsOnX, SettingsByKeyboardTakeEffectAtOnceAndALowerLimitHangsUp) {
  start(
      "[Settings]\nObsTime=2\nFmtTime=0\n[Data]\nResetDayNext=20991201\nTotalTimeP=30\n"
      "TotalTimeI=600\n");
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  MonitorWindow& window = monitor->window();
  ASSERT_TRUE(waitUntil([&] { return window.controlText(MonitorControl::netStatus) == "接続中"; }));
  WindowScript keys;
  keys.on(SettingsTitle, [] {
    // From OK: cancel, the reset day, the two units, the phone total and its button, the net
    // total and its button, then the limit.
    for (int i = 0; i < 9; ++i) rig->key("Tab");
    rig->type("300");
    // The limit's button, the watched kind, then the display format: its third button.
    for (int i = 0; i < 3; ++i) rig->key("Tab");
    rig->key("Down");
    rig->key("Down");
    rig->key("space");
    rig->key("Return");
  });
  EXPECT_EQ(runCommand(command::settings, keys), std::nullopt);
  EXPECT_EQ(rig->storedText("Settings/FmtTime"), QStringLiteral("2"));
  EXPECT_EQ(rig->storedText("Settings/HangUpTime"), QStringLiteral("300"));
  EXPECT_EQ(window.controlText(MonitorControl::limitTime), "0時間 05分 00秒");
  EXPECT_EQ(window.controlText(MonitorControl::phoneTime), "0時間 00分 30秒");
  EXPECT_TRUE(waitUntil([&] { return !mock->deactivateCalls().isEmpty(); }))
      << "the line was not hung up";
}

// The real program, driven through its tray icon as a user does.
class FromTheTray : public testing::Test {
 protected:
  void SetUp() override {
    mock->remove("1");
    mock->forgetReads();  // the service served the tests before
    program.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    program.setProcessEnvironment(rig->programEnvironment(mock->address()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }
  void TearDown() override {
    program.kill();
    program.waitForFinished(5000);
    mock->remove("1");
    rig->writeProfile({});
  }

  void start(const QByteArray& profile) {
    ASSERT_TRUE(rig->writeProfile(profile));
    program.start(VARNEL_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return icon().has_value(); })) << "no icon in the tray";
  }

  // The program's one small window at the bottom right: its icon in the tray.
  std::optional<QPoint> icon() const {
    const auto found = rig->tool(
        "xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
    for (const QString& w : found.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
      const auto r = rig->clientRect(w);
      if (r && r->width() <= 32 && r->height() <= 32 && r->top() > 700) return r->center();
    }
    return std::nullopt;
  }

  // The program's visible windows other than its icon: the open menu, when one is.
  QStringList bigWindows() const {
    QStringList out;
    const auto found = rig->tool(
        "xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
    for (const QString& w : found.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
      const auto r = rig->clientRect(w);
      if (r && r->width() > 32) out << w;
    }
    return out;
  }

  // Right press on the icon, then the entry's accelerator once the menu holds the keyboard. With
  // `usable`, the menu is opened afresh until its entries show so: an open menu keeps the
  // graying it opened with, and the watcher gives the program a line a moment after reading it.
  void menuEntry(const QString& accelerator, const std::vector<bool>& usable = {}) {
    const auto at = icon();
    ASSERT_TRUE(at.has_value());
    const bool open = waitUntil(
        [&] {
          lastPress.waitOut();
          rig->click(at->x(), at->y(), 3);
          // A key pressed before the menu holds the keyboard goes elsewhere.
          if (!waitUntil([] { return rig->keyboardGrabbed(); })) return false;
          lastPress.handled();
          if (usable.empty()) return true;
          const auto shows = [&] {
            const QStringList menu = bigWindows();
            return menu.size() == 1 && rig->menuEntries(menu.front()) == usable;
          };
          if (waitUntil(shows, 3000)) return true;
          rig->key("Escape");
          EXPECT_TRUE(waitUntil([] { return !rig->keyboardGrabbed(); })) << "the menu stays";
          return false;
        },
        30000);
    ASSERT_TRUE(open) << "no menu; the program shows " << bigWindows().join(' ').toStdString();
    rig->key(accelerator);
  }

  // Waits for a window of the title, activates it and types the keys (xdotool names).
  bool answer(const QString& title, const QString& typed, const QString& keys) {
    if (!waitUntil([&] { return !rig->windowsNamed(title).isEmpty(); })) return false;
    rig->tool("xdotool", {"windowactivate", "--sync", rig->windowsNamed(title).back()});
    if (!typed.isEmpty()) rig->type(typed);
    for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) rig->key(k);
    return true;
  }

  bool ended(int ms = 5000) { return program.waitForFinished(ms); }

  QProcess program;
  SincePress lastPress;
};

TEST_F(FromTheTray, ExitEndsTheProgramWithZeroAndEverythingStored) {
  start("[Settings]\nAdvTimeP=30\n");
  menuEntry("x");
  ASSERT_TRUE(ended());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const QString profile = rig->profileText();
  for (const char* key :
       {"FmtTime=", "ObsTime=", "ResetDay=", "HangUpTime=", "AdvTimeP=30",
        "AdvTimeI=", "Password=", "WinPos=", "ResetDayNext=", "TotalTimeP=", "TotalTimeI="}) {
    EXPECT_TRUE(profile.contains(QString::fromLatin1(key))) << key;
  }
}

TEST_F(FromTheTray, WithAPasswordAWrongOneKeepsItRunningTheRightOneEndsIt) {
  start("[Settings]\nPassword=Abc123\n");
  menuEntry("x");
  ASSERT_TRUE(answer(PasswordTitle, "abc123", "Return"));
  ASSERT_TRUE(answer(MessageTitle, {}, "Return"));
  EXPECT_FALSE(ended(1000));
  menuEntry("x");
  ASSERT_TRUE(answer(PasswordTitle, "Abc123", "Return"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(FromTheTray, HangUpThenExitAtOnceGetsTheGuardMessage) {
  start("[Data]\nResetDayNext=20991201\n");
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(waitUntil([] { return mock->activeRead("1"); })) << "the line was not read";
  // モニタを開く, 設定, 詳細設定, 利用履歴, バージョン情報, 接続 grayed, 切断, 終了.
  menuEntry("h", {true, true, true, true, true, false, true, true});
  ASSERT_TRUE(waitUntil([] { return !mock->deactivateCalls().isEmpty(); }));
  menuEntry("x");
  ASSERT_TRUE(answer(MessageTitle, {}, "Return"));
  EXPECT_FALSE(ended(1000));
}

TEST_F(FromTheTray, SettingsFromTheMenuAreStoredAndALowerLimitHangsUp) {
  start("[Settings]\nObsTime=2\n[Data]\nResetDayNext=20991201\nTotalTimeI=600\n");
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  menuEntry("s");
  ASSERT_TRUE(answer(SettingsTitle, {}, "Tab Tab Tab Tab Tab Tab Tab Tab Tab"));
  rig->type("300");
  for (const char* k : {"Tab", "Tab", "Tab", "Down", "Down", "space", "Return"}) rig->key(k);
  ASSERT_TRUE(waitUntil([] { return rig->windowsNamed(SettingsTitle).isEmpty(); }));
  // The dialog is gone a moment before the values are saved.
  EXPECT_TRUE(waitUntil([] {
    return rig->storedText("Settings/FmtTime") == QStringLiteral("2") &&
           rig->storedText("Settings/HangUpTime") == QStringLiteral("300");
  })) << rig->profileText().toStdString();
  EXPECT_TRUE(waitUntil([] { return !mock->deactivateCalls().isEmpty(); }))
      << "the line was not hung up";
}

TEST_F(FromTheTray, APasswordSetInTheSettingsIsAskedForAtTheNextExit) {
  start("[Data]\nResetDayNext=20991201\n");
  menuEntry("s");
  // The password field is the last tab stop, just before OK.
  ASSERT_TRUE(answer(SettingsTitle, {}, "shift+Tab"));
  rig->type("pw1");
  rig->key("Return");
  ASSERT_TRUE(waitUntil([] { return rig->windowsNamed(SettingsTitle).isEmpty(); }));
  // The dialog is gone before the hash is made and saved.
  EXPECT_TRUE(waitUntil(
      [] { return rig->storedText("Settings/Password").value_or("").startsWith("$argon2id$"); }));
  menuEntry("x");
  ASSERT_TRUE(answer(PasswordTitle, "pw1", "Return"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace varnel::test

namespace varnel::test {
namespace {

const QString HistoryTitle = QStringLiteral("利用履歴");
const QString SaveTitle = QStringLiteral("CSVで保存");

TEST_F(FromTheTray, TwoCallsShowInTheHistoryAndItsCsv) {
  // The rig's HOME is shared by the tests before: their calls are not this one's.
  QDir(rig->home() + "/.local/share/Quillfen").removeRecursively();
  start("[Settings]\nAdvTimeP=180\n[Data]\nResetDayNext=20991201\n");
  for (std::uint32_t call = 1; call <= 2; ++call) {
    // A call that dials and never connects: phone time only, one session each.
    const QString profile = mock->addProfile(QStringLiteral("プロバイダ%1").arg(call), "gsm", 0);
    ASSERT_TRUE(mock->addActive("1", profile, 1));
    quietFor(1500);  // the call lasts a second and a half
    ASSERT_TRUE(mock->remove("1"));
    ASSERT_TRUE(waitUntil([&] {
      return rig->storedText("Data/TotalTimeP") == QString::number(180 * call);
    })) << rig->profileText().toStdString();
  }
  menuEntry("l");
  ASSERT_TRUE(answer(HistoryTitle, {}, "Tab Tab space"));
  const QString csv = rig->home() + "/calls.csv";
  ASSERT_TRUE(answer(SaveTitle, csv, "Return"));
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(csv) && QFileInfo(csv).size() > 0; }));

  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QStringList rows = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 3) << bytes.toStdString();
  for (qsizetype call = 1; call < rows.size(); ++call) {
    const QString& r = rows[call];
    const QStringList f = r.split(',');
    ASSERT_EQ(f.size(), 9) << r.toStdString();
    EXPECT_EQ(f[0], "電話");
    // Held for a second and a half, seen within the watcher's 200 ms.
    EXPECT_GE(f[3].toInt(), 1) << r.toStdString();
    EXPECT_LE(f[3].toInt(), 3) << r.toStdString();
    EXPECT_EQ(f[4], "180");
    EXPECT_EQ(f[6], QStringLiteral("プロバイダ%1").arg(call));
    EXPECT_EQ(f[7], "NetworkManager");
    EXPECT_EQ(f[8], "通常");
  }
}

}  // namespace
}  // namespace varnel::test
