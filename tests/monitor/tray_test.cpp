/*
 * Drives the tray's menu table, entry graying, picture choice and press handling without a real
 * tray. TrayLogic works on a pending flag, the connection flags and a TraySide that the test owns;
 * the fake side logs calls as text, so comparing logs checks order as well as content. A right
 * press only raises the flag and posts a request, and showTrayMenu later lowers the flag and opens
 * the menu. The panel menu has its own path: panelMenuOpening settles what is enabled, and
 * panelMenuChosen is held to that.
 */
#include "monitor/tray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace varnel {
namespace {

using Log = std::vector<std::string>;

// A second press of the same button 399 ms after the first is swallowed as a double-click; one
// exactly 400 ms after counts as a new press.
constexpr std::uint32_t DoubleClickMs = 400;

// Records what the logic asks of the platform; the menu "closes" with `choice`.
class FakeTraySide final : public TraySide {
 public:
  void showMonitor() override { log.push_back("showMonitor"); }
  void postMenuRequest() override { log.push_back("postMenuRequest"); }
  // Returns at once with the preset choice, 0 meaning closed without one, and keeps a copy of the
  // entries so that a test can check their graying afterwards.
  std::uint32_t trackMenu(const TrayMenuEntries& entries) override {
    log.push_back("trackMenu");
    shown.push_back(entries);
    return choice;
  }
  void postCommand(std::uint32_t command) override {
    log.push_back("postCommand " + std::to_string(command));
  }
  bool dialogOpen() override { return dialog; }

  Log log;
  std::vector<TrayMenuEntries> shown;
  std::uint32_t choice = 0;
  bool dialog = false;
};

// tray is declared last: it is built on the three members above it, which must exist before it and
// outlive it. Tests change flags and side afterwards and tray sees the change.
class TrayTest : public testing::Test {
 protected:
  bool pending = false;
  ConnectionFlags flags;
  FakeTraySide side;
  TrayLogic tray{pending, flags, side, DoubleClickMs};
};

// Keeps menu order, so comparing two results checks order too. A separator would show up as 0 if
// it were enabled.
std::vector<std::uint32_t> enabledCommands(const TrayMenuEntries& entries) {
  std::vector<std::uint32_t> out;
  for (const TrayMenuEntry& e : entries) {
    if (e.enabled) out.push_back(e.command);
  }
  return out;
}

// Separators are the entries with command 0 and no text. Comparing whole lists catches a missing,
// extra or moved entry as well as a changed number.
TEST(TrayMenu, HoldsTheEntriesInOrder) {
  std::vector<std::pair<std::uint32_t, std::string_view>> items;
  for (const MenuItem& item : TrayMenu) items.emplace_back(item.command, item.text);
  const std::vector<std::pair<std::uint32_t, std::string_view>> expected{
      {32771, "モニタを開く(&O)"},
      {0, ""},
      {1006, "設定(&S)"},
      {32780, "詳細設定(&V)"},
      {0, ""},
      {1007, "利用履歴(&L)"},
      {0, ""},
      {16, "バージョン情報(&A)"},
      {0, ""},
      {32774, "接続(&D)"},
      {32775, "切断(&H)"},
      {0, ""},
      {1, "終了(&X)"}};
  EXPECT_EQ(items, expected);
}

TEST(TrayMenu, EachItemHasAnAccessKeyOfItsOwn) {
  std::vector<char> keys;
  for (const MenuItem& item : TrayMenu) {
    if (item.command == 0) continue;
    const std::size_t amp = item.text.find('&');
    ASSERT_NE(amp, std::string_view::npos) << item.text;
    // Ensures a character follows the '&' before it is read below.
    ASSERT_LT(amp + 1, item.text.size()) << item.text;
    const char key = item.text[amp + 1];
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << item.text;
    keys.push_back(key);
  }
}

// The line's state swaps one entry for another: 32774 can be chosen while it is down, 32775 while
// it is up. An open dialog grays everything, even the exit entry, whatever the line does.
TEST(TrayMenuEntries, KeepTheMenuAndGrayOneLineItemByLineUp) {
  struct Case {
    bool lineUp;
    bool dialogOpen;
    std::vector<std::uint32_t> enabled;
  };
  const Case cases[] = {
      {false, false, {32771, 1006, 32780, 1007, 16, 32774, 1}},
      {true, false, {32771, 1006, 32780, 1007, 16, 32775, 1}},
      {false, true, {}},
      {true, true, {}},
  };
  for (const Case& c : cases) {
    const TrayMenuEntries entries = trayMenuEntries(c.lineUp, c.dialogOpen);
    EXPECT_EQ(enabledCommands(entries), c.enabled) << c.lineUp << c.dialogOpen;
    // Grayed entries stay in their places with command and text unchanged; only the enabled mark
    // may differ from TrayMenu.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].command, TrayMenu[i].command);
      EXPECT_EQ(entries[i].text, TrayMenu[i].text);
    }
  }
}

// A square between two sizes takes the next larger picture, so 17 gives 22. Beyond the largest
// there is nothing bigger to take, so 97 and 400 both give 96.
TEST(TrayPictureFor, TakesTheSmallestPictureThatFillsTheSquare) {
  // The panel sizes trays use, at single and double density, and the squares between them.
  const std::pair<int, int> cases[] = {{1, 16},  {16, 16}, {17, 22}, {22, 22}, {23, 24},
                                       {24, 24}, {32, 32}, {44, 44}, {48, 48}, {49, 64},
                                       {64, 64}, {96, 96}, {97, 96}, {400, 96}};
  for (const auto& [pixels, size] : cases) {
    EXPECT_EQ(trayPictureFor(pixels).size, size) << pixels << " px";
  }
}

// The second press of a double-click does nothing, but it also ends the pair: in the three-press
// case the one at 1200 acts again though only 100 ms have passed. Presses of different buttons
// never pair. Across the tick's wrap, 0xFFFFFF00 to 50 is 256 + 50 = 306 ms, still under 400.
TEST_F(TrayTest, PressesOnTheIconShowTheMonitorOrAskForTheMenu) {
  struct Event {
    std::uint32_t iconId;
    TrayMouse mouse;
    Tick at;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    Log expected;
  };
  const Case cases[] = {
      {"left press", {{TrayIconId, TrayMouse::leftPress, 1000}}, {"showMonitor"}},
      {"right press", {{TrayIconId, TrayMouse::rightPress, 1000}}, {"postMenuRequest"}},
      {"other events", {{TrayIconId, TrayMouse::other, 1000}}, {}},
      {"another icon", {{TrayIconId + 1, TrayMouse::leftPress, 1000}}, {}},
      {"left double-click",
       {{TrayIconId, TrayMouse::leftPress, 1000}, {TrayIconId, TrayMouse::leftPress, 1399}},
       {"showMonitor"}},
      {"right double-click",
       {{TrayIconId, TrayMouse::rightPress, 1000}, {TrayIconId, TrayMouse::rightPress, 1100}},
       {"postMenuRequest"}},
      {"two slow clicks",
       {{TrayIconId, TrayMouse::leftPress, 1000}, {TrayIconId, TrayMouse::leftPress, 1400}},
       {"showMonitor", "showMonitor"}},
      {"a third press starts afresh",
       {{TrayIconId, TrayMouse::leftPress, 1000},
        {TrayIconId, TrayMouse::leftPress, 1100},
        {TrayIconId, TrayMouse::leftPress, 1200}},
       {"showMonitor", "showMonitor"}},
      {"left then right quickly",
       {{TrayIconId, TrayMouse::leftPress, 1000}, {TrayIconId, TrayMouse::rightPress, 1100}},
       {"showMonitor", "postMenuRequest"}},
      {"double-click across the tick's wrap",
       {{TrayIconId, TrayMouse::leftPress, 0xFFFFFF00u}, {TrayIconId, TrayMouse::leftPress, 50}},
       {"showMonitor"}},
  };
  for (const Case& c : cases) {
    // Each case gets its own side, flag and logic, so the last press of one case cannot pair with
    // the first of the next.
    FakeTraySide fresh;
    bool flag = false;
    TrayLogic logic{flag, flags, fresh, DoubleClickMs};
    for (const Event& e : c.events) EXPECT_EQ(logic.onTrayNotify(e.iconId, e.mouse, e.at), 0);
    EXPECT_EQ(fresh.log, c.expected) << c.name;
    // Nothing handles the request here, so the flag must still be up exactly when the last logged
    // call posted one.
    EXPECT_EQ(flag, !fresh.log.empty() && fresh.log.back() == "postMenuRequest") << c.name;
  }
}

TEST_F(TrayTest, RightPressOpensTheMenuOnlyFromThePostedRequest) {
  tray.onTrayNotify(TrayIconId, TrayMouse::rightPress, 1000);
  EXPECT_TRUE(pending);
  EXPECT_EQ(side.log, (Log{"postMenuRequest"}));

  // The line comes up between the press and the handling: the menu shows the state it opens in.
  flags.lineUp = 1;
  side.choice = command::hangUpItem;
  tray.showTrayMenu();
  EXPECT_FALSE(pending);
  EXPECT_EQ(side.log, (Log{"postMenuRequest", "trackMenu", "postCommand 32775"}));
  ASSERT_EQ(side.shown.size(), 1u);
  EXPECT_EQ(enabledCommands(side.shown[0]), enabledCommands(trayMenuEntries(true, false)));
}

TEST_F(TrayTest, MenuHandlerWithoutARequestOnlyClearsTheFlag) {
  // A right press in the monitor window's client area reaches the same handler.
  tray.showTrayMenu();
  EXPECT_TRUE(side.log.empty());
  EXPECT_FALSE(pending);
}

TEST_F(TrayTest, MenuClosedWithoutAChoiceOrOnAGrayedEntrySendsNothing) {
  // The line is down, so hangUpItem is grayed, yet the fake returns it anyway: the logic must
  // check the choice against the entries it showed. The flag is raised by hand, which keeps
  // postMenuRequest out of the log.
  for (const std::uint32_t choice : {0u, command::hangUpItem}) {
    side.log.clear();
    side.choice = choice;
    pending = true;
    tray.showTrayMenu();
    EXPECT_EQ(side.log, (Log{"trackMenu"})) << choice;
    EXPECT_FALSE(pending);
  }
}

// The press still posts its request; the dialog is looked at only when the request is handled. The
// flag is lowered even so, or a later call could open a menu nobody asked for.
TEST_F(TrayTest, NoMenuWhileADialogIsOpen) {
  side.dialog = true;
  side.choice = command::exit;
  tray.onTrayNotify(TrayIconId, TrayMouse::rightPress, 1000);
  tray.showTrayMenu();
  EXPECT_EQ(side.log, (Log{"postMenuRequest"}));
  EXPECT_FALSE(pending);
}

TEST_F(TrayTest, PanelMenuIsGrayedWhenItOpensAndSendsOnlyWhatWasChoosable) {
  // Before it ever opened, nothing can be chosen from it.
  tray.panelMenuChosen(command::connect);
  EXPECT_TRUE(side.log.empty());

  EXPECT_EQ(enabledCommands(tray.panelMenuOpening()),
            enabledCommands(trayMenuEntries(false, false)));
  flags.lineUp = 1;  // comes up while the menu is open: its graying stays
  // Dropped, because 32775 was gray at opening even though the line is up by now; 32774, enabled
  // at opening, is still sent.
  tray.panelMenuChosen(command::hangUpItem);
  tray.panelMenuChosen(command::connect);
  EXPECT_EQ(side.log, (Log{"postCommand 32774"}));

  side.log.clear();
  side.dialog = true;
  EXPECT_TRUE(enabledCommands(tray.panelMenuOpening()).empty());
  tray.panelMenuChosen(command::exit);
  EXPECT_TRUE(side.log.empty());
  EXPECT_FALSE(pending);
}

}  // namespace
}  // namespace varnel
