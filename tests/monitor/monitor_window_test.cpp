// The monitor window offscreen, on an in-memory profile.
#include "monitor/monitor_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/fake_message_box.h"
#include "monitor/window_position.h"
#include "resources/icons/icon_pixels.h"
#include "store/fake_profile.h"

namespace varnel {
namespace {

namespace mc = MonitorControl;

// Records the commands; the cancel command hides the window, as the monitor's table does.
class Commands final : public CommandTarget {
 public:
  void command(std::uint32_t id) override {
    ids.push_back(id);
    // The id is recorded first, so a test sees the command even while window is null, as it stays
    // when a test makes the window without calling create().
    if (id == command::hideMonitor && window != nullptr) window->hideMonitor();
  }
  std::vector<std::uint32_t> ids;
  MonitorWindow* window = nullptr;
};

// The window works on this fixture's own state, profile and command recorder, so a test reads its
// effects there: positionRestored in state, position writes in the profile's log, button and key
// commands in commands.ids. The window is declared last and therefore destroyed before the members
// it was given.
class MonitorWindowTest : public testing::Test {
 protected:
  // Makes the window as the start does: texts first, then the window initialisation.
  void create(std::optional<std::string> winPos = std::nullopt) {
    // Without an argument the profile is left as it is, so a position stored by an earlier call in
    // the same test still counts.
    if (winPos) profile.texts["Settings/WinPos"] = *winPos;
    state.texts.phoneStatusText = "未接続";
    state.texts.phoneTimeText = "0秒";
    // A test may call create() several times. The assignment destroys the previous window, so
    // commands.window has to be pointed at the new one before create() or a command can use it.
    window = std::make_unique<MonitorWindow>(state, store, messages, commands);
    commands.window = window.get();
    window->create();
  }

  std::vector<std::string> winPosWrites() const {
    std::vector<std::string> writes;
    for (const std::string& entry : profile.log) {
      // 26 is the length of the prefix just matched, so "writeText Settings/WinPos=100,120" gives
      // "100,120".
      if (entry.starts_with("writeText Settings/WinPos=")) writes.push_back(entry.substr(26));
    }
    return writes;
  }

  QLineEdit* field(int id) const { return window->control<QLineEdit>(id); }

  FakeProfile profile;
  SettingsStore store{profile};
  FakeMessageBox messages;
  MonitorState state;
  Commands commands;
  std::unique_ptr<MonitorWindow> window;
};

TEST(ClampToScreen, PullsTheStoredCornerOntoThePrimaryScreen) {
  struct Case {
    WindowPos stored;
    int screenW, screenH;
    WindowPos at;
  };
  // With this size the furthest corner on a 1024 x 768 screen is 1024 - 197 = 827 and 768 - 120 =
  // 648. On the 100 x 100 screen the far-edge rule wins over the one that lifts negatives to 0:
  // the result is -97, -20.
  const int w = 197, h = 120;
  const Case cases[] = {
      {{300, 200}, 1024, 768, {300, 200}},
      {{-20, 15}, 1024, 768, {0, 15}},
      {{990, 750}, 1024, 768, {1024 - w, 768 - h}},
      {{827, 648}, 1024, 768, {827, 648}},  // right and bottom edge one short of the screen's
      {{828, 649}, 1024, 768, {827, 648}},  // touching them counts as off
      {{900, 700}, 800, 600, {800 - w, 600 - h}},  // the screen has become smaller
      {{-5, -5}, 100, 100, {100 - w, 100 - h}},    // larger than the screen: negative
  };
  for (const Case& c : cases) {
    const WindowPos at = clampToScreen(c.stored, w, h, c.screenW, c.screenH);
    EXPECT_EQ(at.left, c.at.left) << c.stored.left << "," << c.stored.top;
    EXPECT_EQ(at.top, c.at.top) << c.stored.left << "," << c.stored.top;
  }
}

TEST_F(MonitorWindowTest, StartsHiddenCentredWhenAtItsCreationPointAndStoresThatAtOnce) {
  // A stored "0,0" has to behave like no stored position at all: both leave the window at its
  // creation point, and both end centred.
  for (const std::optional<std::string>& stored :
       {std::optional<std::string>(), std::optional<std::string>("0,0")}) {
    SCOPED_TRACE(stored.value_or("nothing stored"));
    // The log is shared by both passes; clearing it makes the single expected write below this
    // pass's own.
    profile.log.clear();
    create(stored);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(state.positionRestored);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The midpoint and half the frame are rounded down separately, which is not the same as
    // halving the difference. On an area 800 wide starting at 0, a frame of 197 lands at 400 - 98
    // = 302, while (800 - 197) / 2 would give 301.
    EXPECT_EQ(frame.left(), (work.left() + work.left() + work.width()) / 2 - frame.width() / 2);
    EXPECT_EQ(frame.top(), (work.top() + work.top() + work.height()) / 2 - frame.height() / 2);
    const std::string centred = std::to_string(frame.left()) + "," + std::to_string(frame.top());
    // Comparing the whole list also catches a second write, or one made before the window was
    // centred.
    EXPECT_EQ(winPosWrites(), std::vector<std::string>{centred});
  }
}

TEST_F(MonitorWindowTest, RestoresAStoredPositionWithoutStoringIt) {
  // Stored positions are held to the full screen, whereas centring uses the work area.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    std::string stored;
    QPoint at;
  };
  // This first window only serves to measure the frame, which the expected far corner below
  // depends on.
  create();
  const QSize size = window->frameGeometry().size();
  const Case cases[] = {
      {"-20,15", {0, 15}},
      {"5000,5000", {screen.width() - size.width(), screen.height() - size.height()}},
      {"30,40", {30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Cleared before create(), because the restoring happens inside it and must not write, not
    // even when the corner had to be pulled onto the screen.
    profile.log.clear();
    create(c.stored);
    EXPECT_EQ(window->frameGeometry().topLeft(), c.at);
    EXPECT_TRUE(winPosWrites().empty());
    EXPECT_EQ(window->windowPosition().left, c.at.x());
    EXPECT_EQ(window->windowPosition().top, c.at.y());
  }
}

TEST_F(MonitorWindowTest, StoresEveryMoveOnceShown) {
  // A stored position keeps the centring, and the write that goes with it, out of this test.
  create("30,40");
  window->showMonitor();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Whatever showing the window logged is dropped here, so only the two moves are counted.
  profile.log.clear();
  window->move(100, 120);
  window->move(101, 120);
  QApplication::processEvents();
  // Both moves must be there in order; storing only the last position would fail.
  EXPECT_EQ(winPosWrites(), (std::vector<std::string>{"100,120", "101,120"}));
}

TEST_F(MonitorWindowTest, RefreshTouchesOnlyTheFieldsWhoseTextChanged) {
  create();
  EXPECT_EQ(field(mc::phoneStatus)->text(), QStringLiteral("未接続"))
      << "the initialisation shows the texts";
  const int ids[] = {mc::phoneStatus, mc::phoneTime,   mc::netStatus,
                     mc::netTime,     mc::watchTarget, mc::limitTime};
  std::map<int, int> changes;
  for (int id : ids)
    QObject::connect(field(id), &QLineEdit::textChanged, [&, id] { ++changes[id]; });

  DisplayTexts texts;
  // Each text differs from what the window shows after create(), so the first refresh changes all
  // six fields once and the identical second one must add nothing.
  texts.phoneStatusText = "通話中";
  texts.phoneTimeText = "1秒";
  texts.netStatusText = "接続中";
  texts.netTimeText = "2秒";
  texts.watchTargetText = "ネット";
  texts.limitTimeText = "3秒";
  window->refreshTexts(texts);
  window->refreshTexts(texts);
  for (int id : ids) EXPECT_EQ(changes[id], 1) << id;
  EXPECT_EQ(field(mc::phoneTime)->text(), QStringLiteral("1秒"));
  EXPECT_EQ(field(mc::netStatus)->text(), QStringLiteral("接続中"));
  EXPECT_EQ(field(mc::netTime)->text(), QStringLiteral("2秒"));
  EXPECT_EQ(field(mc::watchTarget)->text(), QStringLiteral("ネット"));
  EXPECT_EQ(field(mc::limitTime)->text(), QStringLiteral("3秒"));

  texts.netTimeText = "3秒";
  window->refreshTexts(texts);
  // One change from the first refresh and one from this; the other five fields stay at one each,
  // hence the sum of 5.
  EXPECT_EQ(changes[mc::netTime], 2);
  EXPECT_EQ(changes[mc::phoneStatus] + changes[mc::phoneTime] + changes[mc::netStatus] +
                changes[mc::watchTarget] + changes[mc::limitTime],
            5);
}

// The start makes the window without its controls; what the line did before its first need is
// there when it comes, and that need places it.
TEST_F(MonitorWindowTest, IsBuiltAtItsFirstNeedWithWhatHappenedBefore) {
  // The position goes straight into the profile and the window is made by hand, because the
  // fixture's create() would build the controls at once.
  profile.texts["Settings/WinPos"] = "30,40";
  window = std::make_unique<MonitorWindow>(state, store, messages, commands);
  EXPECT_EQ(window->control(mc::phoneStatus), nullptr);
  state.texts.phoneStatusText = "通話中";
  // Neither of these calls counts as a need: the window has to keep the text and the button's
  // state without building anything, which the unset positionRestored confirms.
  window->refreshTexts(state.texts);
  window->enableDisconnectButton(true);
  EXPECT_FALSE(state.positionRestored);

  // Asking for the position is what builds the window, so the answer is already the restored
  // corner and the controls exist from here on.
  const WindowPos at = window->windowPosition();  // as the shutdown asks for it
  EXPECT_EQ(at.left, 30);
  EXPECT_EQ(at.top, 40);
  EXPECT_TRUE(state.positionRestored);
  EXPECT_FALSE(window->isVisible());
  ASSERT_NE(field(mc::phoneStatus), nullptr);
  EXPECT_EQ(field(mc::phoneStatus)->text(), QStringLiteral("通話中"));
  EXPECT_TRUE(window->control(mc::hangUpButton)->isEnabled());
  EXPECT_TRUE(winPosWrites().empty());
}

TEST_F(MonitorWindowTest, TheHangUpButtonFollowsTheLineAndGivesItsCommand) {
  create();
  auto* button = window->control<QPushButton>(mc::hangUpButton);
  EXPECT_FALSE(button->isEnabled()) << "disabled by the initialisation";
  window->enableDisconnectButton(true);
  EXPECT_TRUE(button->isEnabled());
  button->click();
  EXPECT_EQ(commands.ids, std::vector<std::uint32_t>{command::hangUpButton});
  window->enableDisconnectButton(false);
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(MonitorWindowTest, EveryWayOfClosingOnlyHidesAndEnterOnSettingsOpensThem) {
  struct Case {
    const char* name;
    int focusOn;
    int key;  // 0: the close box, -1: a click on the close button
    std::uint32_t command;
    bool hidden;
  };
  // Only hideMonitor makes the recorder hide the window, so the settings and about cases leave it
  // visible.
  const Case cases[] = {
      {"the close button", templates::IdCancel, -1, command::hideMonitor, true},
      {"Escape", mc::phoneStatus, Qt::Key_Escape, command::hideMonitor, true},
      {"the close box", templates::IdCancel, 0, command::hideMonitor, true},
      {"Enter on close", templates::IdCancel, Qt::Key_Return, command::hideMonitor, true},
      {"Enter on a read-only field", mc::limitTime, Qt::Key_Return, command::hideMonitor, true},
      {"Enter on settings", mc::settingsButton, Qt::Key_Return, command::settings, false},
      {"F1", templates::IdCancel, Qt::Key_F1, command::about, false},
  };
  // One window serves all cases, so each also shows that the window can be shown again after being
  // hidden.
  create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.ids.clear();
    window->showMonitor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Checked in the first pass only, since every pass moves the focus itself further down.
    if (&c == &cases[0]) {
      EXPECT_EQ(window->focusWidget(), window->control(templates::IdCancel))
          << "the focus starts on close";
    }
    QWidget* focus = window->control(c.focusOn);
    focus->setFocus();
    if (c.key == -1) {
      window->control<QPushButton>(templates::IdCancel)->click();
    } else if (c.key == 0) {
      window->close();
    } else {
      QTest::keyClick(focus, Qt::Key(c.key));
    }
    // The whole list is compared, so a key that gave its command twice, or a second one besides,
    // would fail.
    EXPECT_EQ(commands.ids, std::vector<std::uint32_t>{c.command});
    EXPECT_EQ(window->isHidden(), c.hidden);
    EXPECT_EQ(window->result(), 0) << "the window never ends as a dialog";
    // Hides the window after the cases that left it open, so that every pass starts from a hidden
    // one.
    window->hideMonitor();
  }
}

TEST_F(MonitorWindowTest, IsAWindowOfItsOwnThatStaysOnTopWithoutMinimiseOrMaximise) {
  create();
  const Qt::WindowFlags flags = window->windowFlags();
  // The mask keeps only the window type. Qt::Dialog contains the Qt::Window bit, so testing that
  // bit alone would let a dialog through.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "a window of its own in the taskbar";
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Varnel Version 1.0"));
  // Icon 128 in the sizes a window shows it at, each its own built-in picture.
  const QIcon icon = window->windowIcon();
  QList<QSize> sizes = icon.availableSizes();
  // Sorted so the comparison does not depend on the order in which the icon lists its sizes.
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
  for (const IconPicture& picture : WindowIconPictures) {
    // The image reads the built-in pixels in place, four bytes each, so a row of the 16-pixel
    // picture is 64 bytes.
    const QImage built(picture.pixels, picture.size, picture.size, picture.size * 4,
                       QImage::Format_RGBA8888);
    // Both sides are brought to one premultiplied format; otherwise equal pictures could differ by
    // format, or by the colour stored under fully transparent pixels.
    EXPECT_EQ(
        icon.pixmap(picture.size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        built.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << picture.size;
  }
}

TEST_F(MonitorWindowTest, TheAboutBoxIsModalOverTheWindowAndEndsWithOk) {
  create();
  window->showMonitor();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  bool seen = false;
  // showAboutBox() does not return until the box is closed, so the checks are queued beforehand
  // and run inside its event loop. The click on OK at their end is what lets the call return.
  QTimer::singleShot(0, [&] {
    auto* box = dynamic_cast<TemplateDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Set only after the box was found, so the check after the call fails if the queued code never
    // got that far.
    seen = true;
    EXPECT_EQ(box->parentWidget(), window.get());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Varnel のバージョン情報"));
    EXPECT_FALSE(window->isEnabled() && QApplication::activeModalWidget() == nullptr);
    // Centred over the shown window, inside the work area.
    const QRect owner = window->frameGeometry();
    const QRect at = box->frameGeometry();
    EXPECT_EQ(at.left(), (2 * owner.left() + owner.width()) / 2 - at.width() / 2);
    EXPECT_EQ(at.top(), (2 * owner.top() + owner.height()) / 2 - at.height() / 2);
    box->control<QPushButton>(templates::IdOk)->click();
  });
  window->showAboutBox();
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MonitorWindowTest, TheClosingNoticeStandsAtTheWindowsPlaceEvenWhenItIsHidden) {
  create("40,50");
  ASSERT_TRUE(window->isHidden());
  window->showClosingNotice();
  // The notice is looked up as a child of the window, the only TemplateDialog expected beneath it.
  auto* notice = window->findChild<TemplateDialog*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->windowTitle(), QStringLiteral("Varnel 終了中"));
  // The notice's outer corner is compared with geometry(), the window's area without its frame,
  // not with frameGeometry().
  EXPECT_EQ(notice->frameGeometry().topLeft(), window->geometry().topLeft());
  EXPECT_FALSE(notice->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  notice->close();
  EXPECT_TRUE(notice->isVisible()) << "the notice has no close box to close it by";
  window->destroyClosingNotice();
  // No events are processed in between, so the notice must be gone by the time
  // destroyClosingNotice() returns; a deferred deletion would still be found here.
  EXPECT_EQ(window->findChild<TemplateDialog*>(), nullptr);
}

}  // namespace
}  // namespace varnel
