// The exchange of 詳細設定 as tables over texts and checked states.
#include "dialogs/advanced_exchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/strings.h"

namespace varnel {
namespace {

namespace ac = AdvancedControl;

// Valid in every field, so that a case which spoils one control gets its fault from that control
// alone. The idle time is 10 minutes, the cap 90, and the thresholds are 10:00 and 1:00.
AdvancedSettings someSettings() {
  return {600, 2048, 5400, 10, 3, "600,60"};
}

// The expected failure includes the full wording, limits and all, because the tests compare the
// message as well as its id.
Failure range(std::uint32_t min, std::uint32_t max) {
  return {strings::IdRangeMessage,
          std::to_string(min) + " から " + std::to_string(max) + " までの整数を入力してください。"};
}

const Failure notANumber{strings::IdNotANumberMessage, std::string(strings::NotANumberMessage)};

TEST(AdvancedLoad, ShowsTheStoredValuesInMinutesAndSeconds) {
  // The thresholds are stored out of order and shown largest first: 1830 s is 30:30, 60 s is 1:00
  // and 5 s is 0:05.
  const AdvancedControls c = loadAdvanced(advancedData({90, 2048, 5400, 10, 3, "60,1830,5"}));
  EXPECT_EQ(c.warnMinutes, (std::array<std::string, 3>{"30", "1", "0"}));
  EXPECT_EQ(c.warnSeconds, (std::array<std::string, 3>{"30", "0", "5"}));
  EXPECT_TRUE(c.idleOn);
  EXPECT_EQ(c.idleMinutes, "2");  // 90 s, rounded up
  EXPECT_EQ(c.IdleBytes, "2048");
  EXPECT_TRUE(c.capOn);
  EXPECT_EQ(c.capMinutes, "90");
  EXPECT_EQ(c.PricePerUnitP, "10");
  EXPECT_EQ(c.PricePerUnitI, "3");
}

TEST(AdvancedLoad, RulesThatAreOffAndFewerThresholds) {
  // A rule that is off still shows minutes, 10 and 60 here, which it takes over when it is turned
  // on. The default thresholds fill two rows and the third reads 0:00.
  const AdvancedControls c = loadAdvanced(advancedData(AdvancedSettings{}));
  EXPECT_EQ(c.warnMinutes, (std::array<std::string, 3>{"10", "1", "0"}));
  EXPECT_EQ(c.warnSeconds, (std::array<std::string, 3>{"0", "0", "0"}));
  EXPECT_FALSE(c.idleOn);
  EXPECT_EQ(c.idleMinutes, "10");
  EXPECT_EQ(c.IdleBytes, "1024");
  EXPECT_FALSE(c.capOn);
  EXPECT_EQ(c.capMinutes, "60");
  // Off, and four thresholds: the three largest are shown.
  EXPECT_EQ(loadAdvanced(advancedData({0, 0, 0, 0, 0, "0"})).warnMinutes,
            (std::array<std::string, 3>{"0", "0", "0"}));
  // 240, 180 and 120 seconds fill the rows as 4, 3 and 2 minutes; the 60 has no row left.
  EXPECT_EQ(loadAdvanced(advancedData({0, 0, 0, 0, 0, "60,120,180,240"})).warnMinutes,
            (std::array<std::string, 3>{"4", "3", "2"}));
}

// One edit to otherwise valid controls and the fault it must cause, or nullopt when saving must
// succeed.
struct FieldCase {
  const char* name;
  std::function<void(AdvancedControls&)> type;
  std::optional<FieldFault> fault;
};

TEST(AdvancedSave, RefusesWhatIsNoNumberOrOutOfRangeWithTheUsualMessages) {
  // Digits alone that are too large, even past 32 bits, count as out of range. Signs, points,
  // letters and an empty field count as not a number.
  const std::vector<FieldCase> cases = {
      {"empty minutes", [](auto& c) { c.warnMinutes[0] = ""; },
       FieldFault{ac::warn1Minutes, notANumber}},
      {"letters", [](auto& c) { c.warnSeconds[1] = "abc"; },
       FieldFault{ac::warn2Seconds, notANumber}},
      {"negative", [](auto& c) { c.IdleBytes = "-5"; }, FieldFault{ac::IdleBytes, notANumber}},
      {"fractional", [](auto& c) { c.PricePerUnitP = "1.5"; },
       FieldFault{ac::PricePerUnitP, notANumber}},
      {"2^32", [](auto& c) { c.PricePerUnitI = "4294967296"; },
       FieldFault{ac::PricePerUnitI, range(0, PricePerUnitMax)}},
      {"huge", [](auto& c) { c.IdleBytes = "99999999999999999999"; },
       FieldFault{ac::IdleBytes, range(0, IdleBytesMax)}},
      {"60 seconds", [](auto& c) { c.warnSeconds[2] = "60"; },
       FieldFault{ac::warn3Seconds, range(0, 59)}},
      {"60000 minutes", [](auto& c) { c.warnMinutes[2] = "60000"; },
       FieldFault{ac::warn3Minutes, range(0, MinutesMax)}},
      {"idle on for 0 minutes", [](auto& c) { c.idleMinutes = "0"; },
       FieldFault{ac::IdleHangUpMinutes, range(1, MinutesMax)}},
      {"cap on, minutes empty", [](auto& c) { c.capMinutes = ""; },
       FieldFault{ac::MaxCallTimeMinutes, notANumber}},
      // The minutes of a rule that is off are not read.
      {"idle off, minutes empty",
       [](auto& c) {
         c.idleOn = false;
         c.idleMinutes = "";
       },
       std::nullopt},
      {"cap off, minutes letters",
       [](auto& c) {
         c.capOn = false;
         c.capMinutes = "x";
       },
       std::nullopt},
      {"spaces and zeros", [](auto& c) { c.PricePerUnitP = " 007 "; }, std::nullopt},
  };
  for (const FieldCase& k : cases) {
    // Controls and data are made afresh for each case, so no edit carries over into the next.
    AdvancedControls c = loadAdvanced(advancedData(someSettings()));
    k.type(c);
    AdvancedData d = advancedData(someSettings());
    EXPECT_EQ(saveAdvanced(c, d), k.fault) << k.name;
  }
}

// Three controls are wrong at once, spoiled in the reverse of the order in which they are
// reported. Each repair uncovers the next fault: threshold seconds, then idle minutes, then the
// price.
TEST(AdvancedSave, OneFaultPerAttemptInExchangeOrder) {
  AdvancedControls c = loadAdvanced(advancedData(someSettings()));
  c.PricePerUnitI = "x";
  c.idleMinutes = "0";
  c.warnSeconds[0] = "99";
  AdvancedData d = advancedData(someSettings());
  EXPECT_EQ(saveAdvanced(c, d)->control, ac::warn1Seconds);
  c.warnSeconds[0] = "0";
  EXPECT_EQ(saveAdvanced(c, d)->control, ac::IdleHangUpMinutes);
  c.idleMinutes = "5";
  EXPECT_EQ(saveAdvanced(c, d)->control, ac::PricePerUnitI);
}

// What OK stores, from the stored settings, the data the dialog opened with and what was typed.
TEST(AdvancedApply, StoresWhatWasChangedAndKeepsWhatItCannotShow) {
  // Neither 90 s nor 45 s is a whole number of minutes, and four thresholds are one more than the
  // rows. Writing back what the dialog shows would therefore alter all three settings.
  const AdvancedSettings handEdited{90, 1024, 45, 0, 0, "1800,300,60,10"};
  const AdvancedData opened = advancedData(handEdited);

  // OK on what was shown: nothing is rewritten.
  EXPECT_EQ(applyAdvanced(handEdited, opened, opened), handEdited);

  // Each case changes one thing, and only the settings it touches may differ from handEdited. The
  // cap left on is already on, so that edit changes nothing and the 45 s stay.
  const struct {
    const char* name;
    std::function<void(AdvancedData&)> edit;
    AdvancedSettings stored;
  } cases[] = {
      {"a threshold",
       [](auto& d) {
         // The third row goes from 1:00 to 2:30, which is 150 s. Once a row changes, the list is
         // rebuilt from the three rows, so the 10 that had none is dropped.
         d.warnings[2] = {2, 30};
       },
       {90, 1024, 45, 0, 0, "1800,300,150"}},
      {"thresholds out of order and twice",
       [](auto& d) {
         // The rows give 60, 1800 and 60 seconds; they are stored in descending order with the
         // repeat removed.
         d.warnings = {{{1, 0}, {30, 0}, {1, 0}}};
       },
       {90, 1024, 45, 0, 0, "1800,60"}},
      {"no thresholds", [](auto& d) { d.warnings = {}; }, {90, 1024, 45, 0, 0, "0"}},
      {"idle minutes",
       [](auto& d) { d.idleMinutes = 15; },
       {900, 1024, 45, 0, 0, "1800,300,60,10"}},
      {"idle off", [](auto& d) { d.idleOn = false; }, {0, 1024, 45, 0, 0, "1800,300,60,10"}},
      {"cap left on",
       [](auto& d) { d.capOn = true; },
       {90, 1024, 45, 0, 0, "1800,300,60,10"}},
      {"cap minutes",
       [](auto& d) { d.capMinutes = 120; },
       {90, 1024, 7200, 0, 0, "1800,300,60,10"}},
      {"bytes and prices",
       [](auto& d) {
         // The thresholds were not edited, so all four survive, and the idle time stays at 90 s
         // although its byte limit changes.
         d.IdleBytes = 0;
         d.PricePerUnitP = 20;
         d.PricePerUnitI = 5;
       },
       {90, 0, 45, 20, 5, "1800,300,60,10"}},
  };
  for (const auto& k : cases) {
    // Starting from the opened data matters: applyAdvanced compares the two to tell what the user
    // changed from what was merely rounded for display.
    AdvancedData edited = opened;
    k.edit(edited);
    EXPECT_EQ(applyAdvanced(handEdited, opened, edited), k.stored) << k.name;
  }
}

// Only the switches differ from the opened data, not the minutes. Turning a rule on must still
// store its minutes, in seconds, or it would keep the 0 that means off.
TEST(AdvancedApply, TurnedOnARuleTakesTheMinutesShown) {
  const AdvancedSettings off{};
  const AdvancedData opened = advancedData(off);
  AdvancedData edited = opened;
  edited.idleOn = true;
  edited.capOn = true;
  const AdvancedSettings stored = applyAdvanced(off, opened, edited);
  EXPECT_EQ(stored.IdleHangUp, IdleMinutesShown * 60);
  EXPECT_EQ(stored.MaxCallTime, CapMinutesShown * 60);
}

}  // namespace
}  // namespace varnel
