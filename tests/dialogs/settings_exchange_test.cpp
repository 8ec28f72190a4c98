// The settings dialog's and the time entry's exchange as tables over texts and checked states.
#include "dialogs/settings_exchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounting/types.h"
#include "resources/strings.h"

namespace varnel {
namespace {

namespace sc = SettingsControl;
namespace tc = TimeEntryControl;

const std::string NotANumber(strings::NotANumberMessage);
// The range message for a number of seconds. 3599999 is 999 hours, 59 minutes and 59 seconds, the
// largest value the time entry can give.
const std::string DurationRange = "0 から 3599999 までの整数を入力してください。";

// No two numbers here are equal, so a load or save that mixed up two fields would show. The tables
// below rely on them for "the value was kept", for example 60 for AdvTimeI.
SettingsData someData() {
  SettingsData d;
  d.AdvTimeI = 60;
  d.AdvTimeP = 180;
  d.FmtTime = 1;
  d.ObsTime = 2;
  d.HangUpTime = 36000;
  d.passwordText = {"", false};
  d.ResetDay = 15;
  d.TotalTimeI = 567;
  d.TotalTimeP = 1234;
  return d;
}

TEST(SettingsLoad, ShowsNumbersAndChecksTheButtonOfEachIndex) {
  const SettingsControls c = loadSettings(someData());
  EXPECT_EQ(c.AdvTimeI, "60");
  EXPECT_EQ(c.AdvTimeP, "180");
  // An index becomes a position: 1 checks the middle button and leaves the other two clear.
  EXPECT_EQ(c.FmtTime, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(c.ObsTime, (std::array<bool, 3>{false, false, true}));
  EXPECT_EQ(c.HangUpTime, "36000");
  EXPECT_EQ(c.ResetDay, "15");
  EXPECT_EQ(c.TotalTimeI, "567");
  EXPECT_EQ(c.TotalTimeP, "1234");
}

TEST(SettingsLoad, AnIndexOutsideTheGroupChecksNoButton) {
  // One value on each side of 0..2 and one further out. -1 is also what a save gives when no
  // button is checked, so it can come back here.
  for (const std::int32_t index : {-1, 3, 7}) {
    SettingsData d = someData();
    d.FmtTime = index;
    EXPECT_EQ(loadSettings(d).FmtTime, (std::array<bool, 3>{})) << index;
  }
}

TEST(SettingsSave, LoadThenSaveGivesTheSameData) {
  SettingsData d = someData();
  // A stored password is shown as the placeholder, and the round trip must keep its flag as well
  // as its text; otherwise an untouched field would read as a newly typed password.
  d.passwordText = startingPasswordField("$argon2id$stored");
  SettingsData saved = d;
  EXPECT_EQ(saveSettings(loadSettings(d), saved), std::nullopt);
  EXPECT_EQ(saved, d);
}

// One edit on otherwise valid controls. `holds` is checked after a fault too, because a refused
// save can still have changed the data.
struct FieldCase {
  const char* name;
  std::function<void(SettingsControls&)> type;
  std::optional<FieldFault> fault;
  std::function<bool(const SettingsData&)> holds;
};

// Two kinds of fault differ in what they leave behind. A number out of range is reported but
// taken, so reset day "29" leaves 29; a text that is no number leaves the old value. A number too
// large for 32 bits counts as out of range and is held as 4294967295.
TEST(SettingsSave, ParseRuleRangesAndMessagesPerField) {
  const auto range = [](std::uint32_t max) {
    return Failure{strings::IdRangeMessage,
                   "0 から " + std::to_string(max) + " までの整数を入力してください。"};
  };
  const Failure notANumber{strings::IdNotANumberMessage, NotANumber};
  const std::vector<FieldCase> cases = {
      {"reset day 29", [](auto& c) { c.ResetDay = "29"; }, FieldFault{sc::ResetDay, range(28)},
       [](auto& d) { return d.ResetDay == 29; }},
      {"reset day 0", [](auto& c) { c.ResetDay = "0"; }, std::nullopt,
       [](auto& d) { return d.ResetDay == 0; }},
      {"empty", [](auto& c) { c.AdvTimeI = ""; }, FieldFault{sc::AdvTimeI, notANumber},
       [](auto& d) { return d.AdvTimeI == 60; }},
      {"-1", [](auto& c) { c.AdvTimeI = "-1"; }, FieldFault{sc::AdvTimeI, notANumber},
       [](auto& d) { return d.AdvTimeI == 60; }},
      {"1.5", [](auto& c) { c.AdvTimeP = "1.5"; }, FieldFault{sc::AdvTimeP, notANumber},
       [](auto& d) { return d.AdvTimeP == 180; }},
      {"12a", [](auto& c) { c.TotalTimeI = "12a"; }, FieldFault{sc::TotalTimeI, notANumber},
       [](auto& d) { return d.TotalTimeI == 567; }},
      {"+0", [](auto& c) { c.TotalTimeP = "+0"; }, FieldFault{sc::TotalTimeP, notANumber},
       [](auto& d) { return d.TotalTimeP == 1234; }},
      {"spaces around", [](auto& c) { c.AdvTimeP = " 180 "; }, std::nullopt,
       [](auto& d) { return d.AdvTimeP == 180; }},
      {"007", [](auto& c) { c.AdvTimeI = "007"; }, std::nullopt,
       [](auto& d) { return d.AdvTimeI == 7; }},
      {"0", [](auto& c) { c.TotalTimeP = "0"; }, std::nullopt,
       [](auto& d) { return d.TotalTimeP == 0; }},
      {"2^32 in the limit", [](auto& c) { c.HangUpTime = "4294967296"; },
       FieldFault{sc::HangUpTime, range(MaxSeconds)},
       [](auto& d) { return d.HangUpTime == 4294967295u; }},
      {"3600000 in the limit", [](auto& c) { c.HangUpTime = "3600000"; },
       FieldFault{sc::HangUpTime, range(MaxSeconds)},
       [](auto& d) { return d.HangUpTime == 3600000; }},
      {"no format button", [](auto& c) { c.FmtTime = {}; }, std::nullopt,
       [](auto& d) { return d.FmtTime == -1; }},
      {"9-byte password",
       [](auto& c) {
         // One byte over the limit of 8. As with numbers out of range, the text is taken although
         // it is refused.
         c.passwordText = {"abcdefghi", false};
       },
       FieldFault{sc::Password, {strings::IdLengthMessage, "8 文字以内で入力してください。"}},
       [](auto& d) { return d.passwordText.text == "abcdefghi"; }},
      {"5 double-byte characters",
       [](auto& c) {
         // The limit counts two bytes for each of these characters: five make 10, over the limit,
         // although the message speaks of characters.
         c.passwordText = {"パスワード", false};
       },
       FieldFault{sc::Password, {strings::IdLengthMessage, "8 文字以内で入力してください。"}},
       [](auto& d) { return d.passwordText.text == "パスワード"; }},
      {"4 double-byte characters",
       [](auto& c) {
         // Four characters make exactly 8 and pass. Counted in UTF-8 they would be 12 bytes, so
         // the length of the string itself is not the measure.
         c.passwordText = {"暗証番号", false};
       },
       std::nullopt, [](auto& d) { return d.passwordText.text == "暗証番号"; }},
  };
  for (const FieldCase& k : cases) {
    SettingsControls c = loadSettings(someData());
    k.type(c);
    // Fresh data for each case, so that a kept value can only be the one from someData.
    SettingsData d = someData();
    EXPECT_EQ(saveSettings(c, d), k.fault) << k.name;
    EXPECT_TRUE(k.holds(d)) << k.name;
  }
}

TEST(SettingsSave, OneFaultPerAttemptInExchangeOrder) {
  SettingsControls c = loadSettings(someData());
  c.AdvTimeP = "x";
  c.ResetDay = "29";
  SettingsData d = someData();
  ASSERT_TRUE(saveSettings(c, d));
  // Saving again with the same controls stops at the same fault, so the repeated call is harmless.
  // The reset day is wrong as well but is not mentioned until AdvTimeP is right.
  EXPECT_EQ(saveSettings(c, d)->control, SettingsControl::AdvTimeP);
  c.AdvTimeP = "30";
  EXPECT_EQ(saveSettings(c, d)->control, SettingsControl::ResetDay);
}

// Every control changed, then one fault at the limit: what each value holds afterwards.
TEST(SettingsSave, ValuesBeforeTheFaultAreTakenAndTheRestKept) {
  // Each value differs from the one in someData, so every field tells whether it was taken. The
  // limit comes after the two units and the two button groups, and before the password, the reset
  // day and the totals.
  SettingsControls c;
  c.AdvTimeI = "1";
  c.AdvTimeP = "2";
  c.FmtTime = {true, false, false};
  c.ObsTime = {false, true, false};
  c.passwordText = {"new", false};
  c.ResetDay = "3";
  c.TotalTimeI = "4";
  c.TotalTimeP = "5";

  // What both halves share: the four values ahead of the limit are new, and the rest, password
  // included, are still those of someData.
  SettingsData taken = someData();
  taken.AdvTimeI = 1;
  taken.AdvTimeP = 2;
  taken.FmtTime = 0;
  taken.ObsTime = 1;

  c.HangUpTime = "3600000";  // parses, out of range: the number is taken
  SettingsData d = someData();
  saveSettings(c, d);
  SettingsData expected = taken;
  expected.HangUpTime = 3600000;
  EXPECT_EQ(d, expected);

  c.HangUpTime = "1h";  // does not parse: the value keeps what it held
  // Started again from someData, or the 3600000 of the first half would still be there and hide
  // that 36000 is kept.
  d = someData();
  saveSettings(c, d);
  EXPECT_EQ(d, taken);
}

TEST(Duration, SplitAndJoin) {
  EXPECT_EQ(splitDuration(3600), (Duration{1, 0, 0}));
  EXPECT_EQ(splitDuration(3661), (Duration{1, 1, 1}));
  EXPECT_EQ(splitDuration(MaxSeconds), (Duration{999, 59, 59}));
  // Hours are not capped in the split: one second above MaxSeconds gives 1000 hours, which the
  // time entry then refuses by its own range.
  EXPECT_EQ(splitDuration(3600000), (Duration{1000, 0, 0}));
  // The largest 32-bit value: 1193046 hours are 4294965600 seconds, and the remaining 1695 are 28
  // minutes and 15 seconds.
  EXPECT_EQ(splitDuration(4294967295u), (Duration{1193046, 28, 15}));
  EXPECT_EQ(joinDuration({999, 59, 59}), MaxSeconds);
  EXPECT_EQ(joinDuration({0, 2, 5}), 125u);
}

TEST(TimeEntry, RangesInOrder) {
  const auto range = [](std::uint32_t max) {
    return Failure{strings::IdRangeMessage,
                   "0 から " + std::to_string(max) + " までの整数を入力してください。"};
  };
  struct Case {
    TimeEntryControls typed;
    std::optional<FieldFault> fault;
  };
  // Each case names the first fault only. In the last one the hours are empty and both other
  // fields are out of range, yet only the hours are reported.
  const std::vector<Case> cases = {
      {{"999", "59", "59"}, std::nullopt},
      {{"1000", "0", "0"}, FieldFault{tc::hours, range(999)}},
      {{"1", "60", "0"}, FieldFault{tc::minutes, range(59)}},
      {{"1", "0", "60"}, FieldFault{tc::seconds, range(59)}},
      {{"", "60", "60"}, FieldFault{tc::hours, {strings::IdNotANumberMessage, NotANumber}}},
  };
  for (const Case& k : cases) {
    Duration d;
    EXPECT_EQ(saveTimeEntry(k.typed, d), k.fault) << k.typed.hours << ":" << k.typed.minutes;
  }
  Duration d;
  // Loading and saving are inverse for values within the ranges, and each part keeps its place.
  ASSERT_EQ(saveTimeEntry(loadTimeEntry({12, 3, 4}), d), std::nullopt);
  EXPECT_EQ(d, (Duration{12, 3, 4}));
}

// A settings dialog whose controls are plain values and whose time entry answers as told.
class FakeSettingsSide final : public SettingsDialogSide {
 public:
  SettingsControls readControls() override { return controls; }
  // Replaces all the controls at once, as a full load does, and counts the calls, so that a test
  // can tell "not loaded" from "loaded with the same texts".
  void showControls(const SettingsControls& c) override {
    controls = c;
    ++loads;
  }
  void reportFault(const FieldFault& f) override { faults.push_back(f); }
  // Records the duration the entry opened with before the answer overwrites it. On cancel `d`
  // keeps its opening value and false is returned.
  bool runTimeEntry(Duration& d) override {
    opened.push_back(d);
    if (entered) d = *entered;
    return entered.has_value();
  }

  SettingsControls controls;
  int loads = 0;
  std::vector<FieldFault> faults;
  std::vector<Duration> opened;
  std::optional<Duration> entered;  // OK with these values, or cancel
};

class TimeEntryButton : public testing::Test {
 protected:
  // The controls start out matching the data, so the save that a button press begins with changes
  // nothing except what a test has edited.
  TimeEntryButton() { side.controls = loadSettings(data); }
  SettingsData data = someData();
  FakeSettingsSide side;
};

TEST_F(TimeEntryButton, OpensOnTheFieldsTextAndLoadsEveryControlAfterOk) {
  // The data still says 1234 here; only the control says 3600. Opening at one hour shows that the
  // controls are saved into the data before the entry opens.
  side.controls.TotalTimeP = "3600";
  side.controls.ObsTime = {true, false, false};
  side.entered = Duration{999, 59, 59};
  timeEntryButton(SettingsControl::TotalTimePButton, data, side);
  EXPECT_TRUE(side.faults.empty());
  EXPECT_EQ(side.opened, std::vector<Duration>{(Duration{1, 0, 0})});
  EXPECT_EQ(data.TotalTimeP, MaxSeconds);
  // The save takes in the whole dialog, not just the field beside the button: the button group
  // edited above has reached the data too.
  EXPECT_EQ(data.ObsTime, 0);
  EXPECT_EQ(side.controls.TotalTimeP, "3599999");
}

TEST_F(TimeEntryButton, LimitOutOfRangeIsReportedThenOpensWithAThousandHours) {
  side.controls.HangUpTime = "3600000";
  side.entered = std::nullopt;
  // The fault does not stop the button. 3600000 was reported but taken, so the entry opens on it
  // as 1000 hours.
  timeEntryButton(SettingsControl::HangUpTimeButton, data, side);
  ASSERT_EQ(side.faults.size(), 1u);
  EXPECT_EQ(side.faults[0].control, SettingsControl::HangUpTime);
  EXPECT_EQ(side.faults[0].failure.text, DurationRange);
  EXPECT_EQ(side.opened, std::vector<Duration>{(Duration{1000, 0, 0})});
  // The time entry's own OK then refuses the hours.
  Duration d;
  EXPECT_EQ(saveTimeEntry(loadTimeEntry(side.opened[0]), d)->control, TimeEntryControl::hours);
}

TEST_F(TimeEntryButton, LettersInTheNetUnitAreReplacedAfterOkAndKeptAfterCancel) {
  side.controls.AdvTimeI = "abc";
  side.controls.TotalTimeI = "9999";  // after the fault: not taken in
  side.entered = std::nullopt;
  timeEntryButton(SettingsControl::TotalTimeIButton, data, side);
  ASSERT_EQ(side.faults.size(), 1u);
  EXPECT_EQ(side.faults[0].control, SettingsControl::AdvTimeI);
  // The save stopped at AdvTimeI, ahead of the totals, so the entry opens on the 567 seconds still
  // held, 0:09:27, and not on the 9999 in the control.
  EXPECT_EQ(side.opened, std::vector<Duration>{splitDuration(567)});
  // After a cancel nothing is loaded, which is why the letters are still in their field.
  EXPECT_EQ(side.loads, 0);
  EXPECT_EQ(side.controls.AdvTimeI, "abc");

  side.entered = Duration{0, 1, 0};
  timeEntryButton(SettingsControl::TotalTimeIButton, data, side);
  // The two texts are equal for different reasons. AdvTimeI shows the 60 the data held all along,
  // loaded over the letters; TotalTimeI shows the minute just entered.
  EXPECT_EQ(side.controls.AdvTimeI, "60");
  EXPECT_EQ(side.controls.TotalTimeI, "60");
}

TEST_F(TimeEntryButton, AnEditedPasswordAfterTheFaultGoesBackToThePlaceholder) {
  data.passwordText = startingPasswordField("stored");
  side.controls = loadSettings(data);
  // An empty unit is a fault ahead of the password in the exchange, so the typed password never
  // reaches the data.
  side.controls.AdvTimeP = "";
  side.controls.passwordText = {"typed", false};
  // It has to be an OK: only then are all controls loaded from the data, which puts the
  // placeholder back over the typed text.
  side.entered = Duration{0, 0, 1};
  timeEntryButton(SettingsControl::TotalTimePButton, data, side);
  EXPECT_EQ(side.controls.passwordText, startingPasswordField("stored"));
}

TEST(PasswordField, StartsEmptyWithoutAPasswordElseAsThePlaceholder) {
  EXPECT_EQ(startingPasswordField(""), PasswordField{});
  // The flag, not the text, marks the field as untouched; a user may type the very same characters
  // as a new password.
  const PasswordField set = startingPasswordField("$argon2id$v=19$...");
  EXPECT_TRUE(set.placeholder);
  EXPECT_EQ(set.text, PasswordPlaceholder);
  EXPECT_EQ(startingPasswordField("plain"), set);  // nothing of the stored value shows
}

}  // namespace
}  // namespace varnel
