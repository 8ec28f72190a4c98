// The monitor window on a real X server with a real window manager, looked at from outside
// with the X tools. The program runs in this process, opened through its command
// dispatcher as the tray menu will; the program itself is run once to see that it starts with
// nothing shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "e2e_main.h"

namespace varnel::test {
namespace {

// How many pixels of `area` are much darker than the dialog's background: text and frames.
int darkPixels(const QImage& shot, const QRect& area) {
  int dark = 0;
  const QRect r = area.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
    }
  }
  return dark;
}

// The share of `area` in the dialog's own background colour (what the monitor's client area
// shows most), so a frame with nothing painted in it, which shows black, fails.
double backgroundShare(const QImage& shot, const QRect& area, QRgb background) {
  int same = 0;
  const QRect r = area.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (shot.pixel(x, y) == background) ++same;
    }
  }
  return r.isEmpty() ? 0.0 : double(same) / (r.width() * r.height());
}

class MonitorOnX : public testing::Test {
 protected:
  void TearDown() override {
    if (monitor) monitor->destroy();
    monitor.reset();
    mock->remove("1");
    rig->writeProfile({});
  }

  void start(const QByteArray& profile = {}) {
    ASSERT_TRUE(rig->writeProfile(profile));
    monitor = std::make_unique<Program>(platformUnder(rig->machineRoot().toStdString(), clock,
                                                      rig->profilePath(), rig->historyPath(),
                                                      mock->address()));
    monitor->create();
  }

  // Opens the window as the tray menu's item does and waits until the window manager framed it
  // and Qt has taken in the frame's place; the window's id, or nothing.
  QString show() {
    monitor->command(command::showMonitor);
    QString id;
    const bool framed = waitUntil([&] {
      const QStringList found = rig->windowsNamed(MonitorTitle);
      if (found.isEmpty()) return false;
      id = found.front();
      const auto frame = rig->frameRect(id);
      return frame && monitor->window().frameGeometry().topLeft() == frame->topLeft();
    });
    return framed ? id : QString();
  }

  std::optional<QPoint> storedPos() const {
    const auto text = rig->storedText("Settings/WinPos");
    if (!text) return std::nullopt;
    const QStringList xy = text->split(',');
    if (xy.size() != 2) return std::nullopt;
    return QPoint(xy[0].toInt(), xy[1].toInt());
  }

  SystemClock clock;
  std::unique_ptr<Program> monitor;
};

TEST_F(MonitorOnX, OpensWithItsFrameAtTheStoredPlaceOnTopAndStoresAMove) {
  start("[Settings]\nWinPos=\"300,200\"\n");
  const QString id = show();
  ASSERT_FALSE(id.isEmpty()) << "the window did not come up";
  const QRect frame = *rig->frameRect(id);
  EXPECT_EQ(frame.topLeft(), QPoint(300, 200));
  const auto state = rig->property(id, "_NET_WM_STATE");
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->contains("_NET_WM_STATE_ABOVE")) << state->toStdString();
  EXPECT_FALSE(state->contains("_NET_WM_STATE_SKIP_TASKBAR")) << state->toStdString();
  // No minimise or maximise asked of the window manager (openbox draws its buttons anyway).
  const auto motif = rig->property(id, "_MOTIF_WM_HINTS");
  ASSERT_TRUE(motif.has_value());
  const QStringList hints = motif->split(',');
  ASSERT_GE(hints.size(), 3);
  const unsigned functions = hints[1].trimmed().toUInt(nullptr, 16);
  const unsigned decorations = hints[2].trimmed().toUInt(nullptr, 16);
  EXPECT_EQ(functions & 0x19u, 0u) << "all, minimise or maximise allowed";
  EXPECT_EQ(decorations & 0x61u, 0u) << "all, minimise or maximise buttons asked for";
  EXPECT_NE(functions & 0x20u, 0u) << "the close box";

  // A user drags it by its title bar.
  const QRect client = *rig->clientRect(id);
  const QPoint grip(frame.center().x(), (frame.top() + client.top()) / 2);
  ASSERT_TRUE(rig->drag(grip, grip + QPoint(60, 45)));
  ASSERT_TRUE(waitUntil([&] {
    const auto moved = rig->frameRect(id);
    return moved && moved->topLeft() != frame.topLeft() && storedPos() == moved->topLeft();
  })) << "stored "
      << rig->storedText("Settings/WinPos").value_or("nothing").toStdString();
  EXPECT_EQ(rig->frameRect(id)->topLeft(), QPoint(360, 245));
}

TEST_F(MonitorOnX, FirstStartOpensCentredAndStoresThatPlace) {
  start();
  EXPECT_FALSE(storedPos().has_value()) << "placed before the window was first needed";
  const QString id = show();
  ASSERT_FALSE(id.isEmpty());
  const QRect frame = *rig->frameRect(id);
  EXPECT_EQ(storedPos(), frame.topLeft());
  // Centred on the work area, give or take the frame the window manager added afterwards.
  const QRect screen(0, 0, 1024, 768);
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 8);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 20);
}

TEST_F(MonitorOnX, FirstStartCentresTheWholeFrameOnTheWorkArea) {
  start();
  const QString id = show();
  ASSERT_FALSE(id.isEmpty());
  const QRect frame = *rig->frameRect(id);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Twice the centres, so that a difference of 2 is one pixel.
  EXPECT_LE(std::abs(2 * frame.left() + frame.width() - (2 * area.left() + area.width())), 2)
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_LE(std::abs(2 * frame.top() + frame.height() - (2 * area.top() + area.height())), 2)
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(storedPos(), frame.topLeft());
}

TEST_F(MonitorOnX, AStoredPlaceOffTheScreenIsPulledBackWithTheWholeFrameOnIt) {
  start("[Settings]\nWinPos=\"990,750\"\n");
  const QString id = show();
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(waitUntil([&] {
    const QRect frame = *rig->frameRect(id);
    return frame.right() == 1023 && frame.bottom() == 767;
  })) << "frame at "
      << rig->frameRect(id)->x() << "," << rig->frameRect(id)->y();
  EXPECT_EQ(storedPos(), rig->frameRect(id)->topLeft());
}

TEST_F(MonitorOnX, F1OpensTheAboutBoxOverTheWindow) {
  start("[Settings]\nWinPos=\"300,200\"\n");
  const QString id = show();
  ASSERT_FALSE(id.isEmpty());
  bool seen = false;
  // Looks between rounds of whatever loop runs, the box's own once it is up; a wait in here
  // would hold up the key that opens the box.
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    const QStringList about = rig->windowsNamed(AboutTitle);
    if (about.isEmpty()) return;
    look.stop();
    seen = true;
    EXPECT_EQ(about.size(), 1);
    const auto box = rig->frameRect(about.front());
    const auto owner = rig->frameRect(id);
    EXPECT_TRUE(box && owner);
    if (box && owner) {
      EXPECT_LE(std::abs(box->center().x() - owner->center().x()), 2);
      if (!screenshotDir().isEmpty()) {
        rig->screenshot().copy(box->adjusted(-8, -8, 8, 8)).save(screenshotDir() + "/about.png");
      }
    }
    EXPECT_TRUE(rig->key("Escape"));
  });
  look.start();
  ASSERT_TRUE(rig->tool("xdotool", {"windowactivate", "--sync", id}).has_value());
  ASSERT_TRUE(rig->key("F1"));
  EXPECT_TRUE(waitUntil([&] { return seen && rig->windowsNamed(AboutTitle).isEmpty(); }));
  EXPECT_TRUE(seen);
}

// Hidden, the window lets the pictures of its contents go; shown again, it comes back at its
// place, painted as it was.
TEST_F(MonitorOnX, EscapeEnterAndTheWindowManagersCloseOnlyHideItAndItComesBackAsItWas) {
  start("[Settings]\nWinPos=\"300,200\"\n");
  QImage first;
  for (const char* keys : {"Escape", "Return", "alt+F4"}) {
    SCOPED_TRACE(keys);
    const QString id = show();
    ASSERT_FALSE(id.isEmpty());
    const QRect client = *rig->clientRect(id);
    EXPECT_EQ(rig->frameRect(id)->topLeft(), QPoint(300, 200));
    const auto shown = [&] { return rig->screenshot().copy(client); };
    if (first.isNull()) {
      ASSERT_TRUE(waitUntil([&] { return darkPixels(first = shown(), first.rect()) > 500; }))
          << "never painted";
    }
    EXPECT_TRUE(waitUntil([&] { return shown() == first; })) << "not painted as it was";
    ASSERT_TRUE(rig->tool("xdotool", {"windowactivate", "--sync", id}).has_value());
    ASSERT_TRUE(rig->key(keys));
    EXPECT_TRUE(waitUntil([&] { return rig->windowsNamed(MonitorTitle).isEmpty(); }));
    EXPECT_TRUE(monitor->window().isHidden());
  }
  EXPECT_EQ(storedPos(), QPoint(300, 200));
}

TEST_F(MonitorOnX, TheHangUpButtonFollowsTheLineAndHangsItUpAndConnectAsksForALine) {
  start("[Settings]\nWinPos=\"300,200\"\n");
  const QString id = show();
  ASSERT_FALSE(id.isEmpty());
  QWidget* button = monitor->window().control(MonitorControl::hangUpButton);
  EXPECT_FALSE(button->isEnabled());
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
  const QPoint at = button->mapToGlobal(button->rect().center());
  ASSERT_TRUE(rig->click(at.x(), at.y()));
  ASSERT_TRUE(waitUntil([&] { return !mock->deactivateCalls().isEmpty(); }));
  EXPECT_EQ(mock->deactivateCalls(), QStringList{NmMock::activePath("1")});
  EXPECT_TRUE(waitUntil([&] { return !button->isEnabled(); })) << "the line went down";

  // The tray menu's connect item, through the same dispatcher.
  const QString dialUp = mock->addProfile("dial-up", "gsm", 100);
  ASSERT_FALSE(dialUp.isEmpty());
  monitor->command(command::connect);
  EXPECT_TRUE(waitUntil([&] { return mock->activateCalls() == QStringList{dialUp}; }));
}

// With a line up, so every field shows a text, and totals and a limit of 999 hours and some, so
// each shows a text as long as its longest (the totals some seconds short of the cap, so that a
// tick can be seen to move them): the picture of the window, and the closing notice painted at
// its place while the shutdown waits out the hang-up guard.
TEST_F(MonitorOnX, TheClosingNoticeIsPaintedAtTheWindowsPlaceDuringTheGuardPause) {
  start(
      "[Settings]\nWinPos=\"300,200\"\nObsTime=0\nHangUpTime=3599999\nFmtTime=2\n"
      "[Data]\nResetDayNext=20991201\nTotalTimeP=3599959\nTotalTimeI=3599959\n");
  ASSERT_TRUE(mock->addDialUp("1", "gsm", 2));
  const QString id = show();
  ASSERT_FALSE(id.isEmpty());
  MonitorWindow& window = monitor->window();
  ASSERT_TRUE(
      waitUntil([&] { return window.controlText(MonitorControl::netStatus) == "接続中"; }));
  // A tick has moved the running totals.
  const auto totals = [&] {
    return std::vector<std::string>{window.controlText(MonitorControl::phoneTime),
                                    window.controlText(MonitorControl::netTime),
                                    window.controlText(MonitorControl::limitTime)};
  };
  const auto first = totals();
  ASSERT_TRUE(waitUntil([&] { return totals() != first; }));
  const QRect frame = *rig->frameRect(id);
  const QImage shown = rig->screenshot();
  ASSERT_FALSE(shown.isNull());
  if (!screenshotDir().isEmpty()) {
    shown.copy(frame).save(screenshotDir() + "/monitor.png");
  }
  const QRect client = *rig->clientRect(id);
  const QRgb background = shown.pixel(client.topLeft() + QPoint(2, 2));

  // The hang-up starts the guard; the window is hidden, as it mostly is when the program ends.
  monitor->command(command::hangUpItem);
  monitor->command(command::hideMonitor);
  ASSERT_TRUE(waitUntil([&] { return rig->windowsNamed(MonitorTitle).isEmpty(); }));
  const QString path = rig->home() + "/notice.png";
  ASSERT_TRUE(rig->screenshotLater(2000, path));
  monitor->destroy();  // the notice, then the 4 s pause, then the watcher's stop
  const QImage during = rig->waitForScreenshot();
  ASSERT_FALSE(during.isNull());
  if (!screenshotDir().isEmpty()) {
    during.copy(frame.adjusted(-10, -10, 60, 10)).save(screenshotDir() + "/closing.png");
  }
  // The notice's frame stands at the window's client origin; its client area is framed alike.
  const QPoint noticeClient = client.topLeft() + (client.topLeft() - frame.topLeft());
  const QRect noticeText(noticeClient + QPoint(10, 8), QSize(170, 24));
  EXPECT_GT(darkPixels(during, noticeText), 100) << "no text where the notice should be";
  const QRect noticeBody(noticeClient + QPoint(2, 1), QSize(150, 5));
  EXPECT_GT(backgroundShare(during, noticeBody, background), 0.9) << "an unpainted notice";
}

TEST(Program, StartsWithNothingShownAndStoresTheCentredPlaceOfAWindowNeverOpened) {
  ASSERT_TRUE(rig->writeProfile({}));
  mock->forgetReads();  // the monitors of the tests before read the list too
  QProcess program;
  program.setProcessEnvironment(rig->programEnvironment(mock->address()));
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(VARNEL_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted(5000));
  // Its watcher is up once it has read the connections: the start is over.
  ASSERT_TRUE(waitUntil([] { return mock->listRead(); }));
  const auto visible = rig->tool(
      "xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
  EXPECT_TRUE(!visible || visible->trimmed().isEmpty()) << visible->toStdString();
  EXPECT_TRUE(rig->windowsNamed(MonitorTitle).isEmpty());
  EXPECT_FALSE(rig->storedText("Settings/WinPos").has_value()) << "placed before it was needed";
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitCode(), 0);
  // Centred on the 1024 x 768 screen: its corner in the middle third of each side.
  const QStringList xy = rig->storedText("Settings/WinPos").value_or("").split(',');
  ASSERT_EQ(xy.size(), 2);
  EXPECT_GT(xy[0].toInt(), 1024 / 3);
  EXPECT_LT(xy[0].toInt(), 1024 / 2);
  EXPECT_GT(xy[1].toInt(), 768 / 3);
  EXPECT_LT(xy[1].toInt(), 768 / 2);
}

}  // namespace
}  // namespace varnel::test
