// The exit and settings commands over logging fakes: one log holds the profile's accesses, the
// window side, the clock's pauses and the dialogs, so a test reads as what the monitor did.
#include "dialogs/monitor_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/fake_clock.h"
#include "framework/fake_message_box.h"
#include "history/memory_history_store.h"
#include "monitor/monitor_fakes.h"
#include "resources/strings.h"
#include "store/fake_profile.h"
#include "watch/fakes.h"

namespace varnel {
namespace {

// Dialogs answer as the test says; while one is "open", `whileOpen` runs, as a command that
// arrives in its nested event loop would. destroyWindow runs the real shutdown.
class FakeHost final : public CommandHost {
 public:
  // The host keeps references only, so the log and the controller must outlive it. Both come from
  // the rig the fixture inherits, and a base is built before the members and destroyed after them.
  FakeHost(Log& log, MonitorController& controller) : log_(log), controller_(controller) {}

  bool runPasswordDialog(std::string& entry) override {
    log_.push_back("passwordDialog");
    // The hook is emptied before it runs. A nested exit opens this same dialog again, and a hook
    // still set then would call itself without end.
    if (whilePasswordOpen) std::exchange(whilePasswordOpen, nullptr)();
    // The answer is read after the hook has run, so a hook could still change it. On cancel the
    // entry stays as the caller passed it.
    if (!typed) return false;
    entry = *typed;
    return true;
  }
  bool runSettingsDialog(SettingsData& data) override {
    log_.push_back("settingsDialog");
    // With no function set, the dialog answers as cancelled; a test that forgets to set one sees
    // no changes applied.
    return settings ? settings(data) : false;
  }
  bool runAdvancedDialog(AdvancedData& data) override {
    log_.push_back("advancedDialog");
    return advanced ? advanced(data) : false;
  }
  // The flag is set before the controller shuts down, so whatever asks windowDestroyed during the
  // shutdown already gets true. The controller's own entries follow "destroyWindow" in the log.
  void destroyWindow() override {
    log_.push_back("destroyWindow");
    destroyed = true;
    controller_.shutDown();
  }
  // Nothing sets this back to false, so one fixture stands for one life of the window.
  bool windowDestroyed() const override { return destroyed; }

  std::optional<std::string> typed;  // OK with this entry, or cancel
  std::function<void()> whilePasswordOpen;
  std::function<bool(SettingsData&)> settings;
  std::function<bool(AdvancedData&)> advanced;
  bool destroyed = false;

 private:
  Log& log_;
  MonitorController& controller_;
};

// The rig supplies the state, the fakes and the shared log; this fixture adds the host and the
// commands under test. The values set in the constructor are the ones FullSave and the shutdown
// log expect, so change them together.
class Commands : public testing::Test, protected ControllerRig {
 protected:
  Commands() {
    remote.set({0, 0, 0});
    clock.now = 100000;
    // The date decides the computed reset days: from 20 June, reset day 25 still falls in June
    // (20240625), while day 1 falls in July (20240701).
    clock.date = {2024, 6, 20};
    // The id comes back in the shutdown log as "killTimer 7".
    state.activeTimerId = 7;
    state.meter.TotalTimeP = 1234;
    state.meter.TotalTimeI = 567;
  }
  // Hands over the entries so far and leaves the log empty, so the next comparison covers only
  // what happened since.
  Log take() {
    Log out;
    out.swap(log);
    return out;
  }
  bool has(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  // Must stay above `commands`: members are initialized in the order of declaration, and the
  // commands are given this host.
  FakeHost host{log, controller};
  MonitorCommands commands{state, {clock, store, line, window, messages, host}};
};

// The ten writes of a full save with the fixture's values, in order.
// OkWithoutChangeWritesEverythingBackAndComputesTheNextReset replaces index 7, ResetDayNext, by
// position, so an entry added before it means changing that index too.
const Log FullSave = {
    "writeInt Settings/FmtTime=0",    "writeInt Settings/ObsTime=0",
    "writeInt Settings/ResetDay=1",   "writeInt Settings/HangUpTime=3599999",
    "writeInt Settings/AdvTimeP=180", "writeInt Settings/AdvTimeI=60",
    "writeText Settings/Password=",   "writeInt Data/ResetDayNext=0",
    "writeInt Data/TotalTimeP=1234",  "writeInt Data/TotalTimeI=567",
};

// The log of a whole shutdown. The pause after a recent hang-up belongs between the end of the
// timer and the stop of the watcher, and the save comes only after the watcher has stopped.
Log shutDownLog(bool guardPause) {
  Log l = {"destroyWindow", "showClosingNotice", "removeTrayIcon", "killTimer 7"};
  if (guardPause) l.push_back("sleep 4000");
  l.push_back("stopWatcher");
  l.insert(l.end(), FullSave.begin(), FullSave.end());
  // The window position is written after the full save, and the closing notice goes last, so it
  // stays up during the pause and the writes.
  l.insert(l.end(), {"writeText Settings/WinPos=-20,15", "destroyClosingNotice"});
  return l;
}

TEST_F(Commands, ExitWithoutPasswordShutsDownInOrder) {
  commands.exitCommand();
  // Comparing the whole log also shows that no password dialog opened, since it would have added
  // an entry of its own.
  EXPECT_EQ(take(), shutDownLog(false));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Commands, ExitGuardHoldsFor3999MsAcrossTheWrap) {
  // A password is set so that the empty log below proves the order: the guard refuses before the
  // password is asked for.
  state.Password = "plain";
  host.typed = "plain";
  for (const Tick last : {Tick{50000}, Tick{0xFFFFF000u}}) {
    state.lastHangUpTick = last;
    // The last millisecond at which the exit is refused: for a hang-up at tick 50000 that is tick
    // 53999.
    clock.now = last + 3999;
    commands.exitCommand();
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{std::string(strings::ExitRefusedAfterHangUp)});
    EXPECT_TRUE(take().empty()) << "no password asked, nothing shut down";
    // Cleared so that the next round again expects exactly one message.
    messages.shown.clear();
  }
  // One millisecond past the refused case, counted from the loop's last hang-up tick, the same
  // command goes through. The right password is already set as the typed entry.
  clock.now = state.lastHangUpTick + 4000;
  commands.exitCommand();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(host.destroyed);
}

// A hang-up while the password dialog is open does not refuse the exit; the shutdown pauses.
TEST_F(Commands, HangUpDuringThePasswordDialogMakesTheShutdownPause) {
  state.Password = "plain";
  host.typed = "plain";
  // By the time this runs, the command is past its own guard. The hang-up therefore shows only in
  // the shutdown, as the "sleep 4000" entry.
  host.whilePasswordOpen = [&] { state.lastHangUpTick = clock.now; };
  commands.exitCommand();
  Log expected = shutDownLog(true);
  expected.insert(expected.begin(), "passwordDialog");
  Log got = take();
  // The plain password is written in its hash form, so compare that entry by its prefix.
  ASSERT_EQ(got.size(), expected.size());
  // Indexing both logs is sound only because their sizes were asserted equal first.
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (expected[i] == "writeText Settings/Password=") {
      EXPECT_TRUE(got[i].starts_with("writeText Settings/Password=$argon2id$")) << got[i];
    } else {
      EXPECT_EQ(got[i], expected[i]);
    }
  }
}

// `passes` and `wrongMessage` are separate because a cancelled dialog fails the gate without a
// message, while a wrong entry fails it with one.
struct GateCase {
  const char* name;
  std::string stored;  // "hash:" + text means makePasswordValue of text
  std::optional<std::string> typed;
  bool passes;
  bool wrongMessage;
};

TEST_F(Commands, PasswordGateTable) {
  const std::vector<GateCase> cases = {
      {"no password", "", std::nullopt, true, false},
      {"right, hashed", "hash:Abc123", "Abc123", true, false},
      {"right, legacy plain", "Abc123", "Abc123", true, false},
      {"empty entry", "hash:Abc123", "", false, true},
      {"case differs, hashed", "hash:Abc123", "abc123", false, true},
      {"case differs, plain", "Abc123", "ABC123", false, true},
      {"plain, trailing space", "Abc123", "Abc123 ", false, true},
      {"cancelled", "Abc123", std::nullopt, false, false},
  };
  // Each round sets the stored password, the entry and the message list afresh, so no case depends
  // on the one before. "hash:" is five characters long, hence substr(5): "hash:Abc123" stores the
  // hash form of "Abc123", and "Abc123" is stored as it stands.
  for (const GateCase& k : cases) {
    state.Password =
        k.stored.starts_with("hash:") ? makePasswordValue(k.stored.substr(5)) : k.stored;
    // In the "no password" case the entry is a cancel, so the gate can pass only if it never opens
    // the dialog.
    host.typed = k.typed;
    messages.shown.clear();
    EXPECT_EQ(commands.passwordGate(), k.passes) << k.name;
    EXPECT_EQ(take(), k.stored.empty() ? Log{} : Log{"passwordDialog"}) << k.name;
    EXPECT_EQ(messages.shown, k.wrongMessage
                                  ? std::vector<std::string>{std::string(strings::WrongPassword)}
                                  : std::vector<std::string>{})
        << k.name;
  }
}

TEST_F(Commands, EachExitAsksOnceAndAWrongEntryChangesNothing) {
  state.Password = "Abc123";
  host.typed = "wrong";
  const MonitorState before = state;
  commands.exitCommand();
  // The second attempt goes through the dialog again: the command neither repeats the question by
  // itself after a wrong entry nor remembers that it was asked.
  commands.exitCommand();
  EXPECT_EQ(take(), (Log{"passwordDialog", "passwordDialog"}));
  EXPECT_EQ(messages.shown.size(), 2u);
  // The stored plain text is still the same, so a failed check does not turn it into its hash form
  // either.
  EXPECT_EQ(state.Password, before.Password);
  EXPECT_FALSE(host.destroyed);
}

// An exit nested in the password dialog of another ends the program; the outer command, even
// if its dialog came back with the right entry, ends as after a cancel.
TEST_F(Commands, NestedExitEndsTheWaitingExitAsACancel) {
  state.Password = "Abc123";
  host.typed = "Abc123";
  // The inner exit opens the password dialog a second time, with the hook now empty, gets the
  // right entry and shuts down. Only then does the outer dialog return, also with the right entry.
  host.whilePasswordOpen = [&] { commands.exitCommand(); };
  commands.exitCommand();
  // Counts are enough here: a second "destroyWindow" would mean that the outer command had gone on
  // to shut down again.
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroyWindow"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "stopWatcher"), 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Commands, NestedExitEndsTheWaitingSettingsCommandAsACancel) {
  // The dialog answers OK with reset day 9, but the window is already gone by then. The shutdown
  // has saved the settings with day 1, and applying the copy now would change the state after that
  // save.
  host.settings = [&](SettingsData& d) {
    d.ResetDay = 9;
    commands.exitCommand();
    return true;
  };
  commands.settingsCommand();
  EXPECT_EQ(state.period.ResetDay, 1u);
  EXPECT_FALSE(has("writeInt Settings/ResetDay=9"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroyWindow"), 1);
}

TEST_F(Commands, SettingsBehindTheGate) {
  state.Password = "Abc123";
  host.typed = std::nullopt;
  // This would answer OK, so the log below, without "settingsDialog", shows that a cancel at the
  // gate ends the command before the dialog opens.
  host.settings = [](SettingsData&) { return true; };
  commands.settingsCommand();
  EXPECT_EQ(take(), Log{"passwordDialog"});

  host.typed = "Abc123";
  host.settings = [](SettingsData& d) {
    // The edit is made before the cancel, to show that it touches only the dialog's copy.
    d.ResetDay = 9;
    return false;
  };
  commands.settingsCommand();
  EXPECT_EQ(take(), (Log{"passwordDialog", "settingsDialog"})) << "cancel writes nothing";
  EXPECT_EQ(state.period.ResetDay, 1u);
}

TEST_F(Commands, SettingsDialogOpensOnACopyOfTheValues) {
  state.FmtTime = 7;  // outside 0..2: no button
  state.meter.ObsTime = 2;
  state.Password = "";
  SettingsData seen;
  // The data is captured as the dialog received it; the cancel then keeps the apply step out of
  // this test.
  host.settings = [&](SettingsData& d) {
    seen = d;
    return false;
  };
  commands.settingsCommand();
  EXPECT_EQ(seen.FmtTime, 7);
  EXPECT_EQ(loadSettings(seen).FmtTime, (std::array<bool, 3>{}));
  EXPECT_EQ(seen.ObsTime, 2);
  EXPECT_EQ(seen.TotalTimeP, 1234u);
  EXPECT_EQ(seen.passwordText, PasswordField{});
}

TEST_F(Commands, OfTwoNestedSettingsDialogsTheOuterAppliesLast) {
  int depth = 0;
  host.settings = [&](SettingsData& d) {
    // The first call is the outer dialog. It runs the inner command to its end, which applies day
    // 5, and then confirms its own, older copy with day 7.
    if (++depth == 1) {
      commands.settingsCommand();  // a second command, nested in this dialog's loop
      EXPECT_EQ(state.period.ResetDay, 5u);
      d.ResetDay = 7;
    } else {
      d.ResetDay = 5;
      // This value is lost again: the outer copy was made while AdvTimeP was 180, and its OK
      // writes 180 over the 30.
      d.AdvTimeP = 30;
    }
    return true;
  };
  commands.settingsCommand();
  EXPECT_EQ(state.period.ResetDay, 7u);
  EXPECT_EQ(state.meter.AdvTimeP, 180u) << "the outer dialog's copy wins";
}

// Tests the apply step directly, without gate or dialog, so the log holds only its writes and the
// refresh.
class Apply : public Commands {
 protected:
  // `opened` is the data as the dialog first showed it. applySettings needs it beside the
  // confirmed data to tell a total the user changed from one left alone.
  void apply(const std::function<void(SettingsData&)>& edit) {
    const SettingsData opened = settingsData(state);
    SettingsData confirmed = opened;
    edit(confirmed);
    applySettings(opened, confirmed, state, {clock, store, window});
  }
};

TEST_F(Apply, SevenStepsInOrder) {
  // An open session, its start tick and the last hang-up tick are none of the dialog's values; the
  // end of the test checks that an OK leaves them as they were.
  state.meter.phoneSessionOpen = true;
  state.meter.phoneStartTick = 4242;
  state.lastHangUpTick = 99;
  state.texts.phoneStatusText = strings::InCall;
  apply([](SettingsData& d) {
    d.FmtTime = 2;
    d.ObsTime = 1;
    d.HangUpTime = 7200;
    d.ResetDay = 25;
    d.AdvTimeP = 10;
    d.AdvTimeI = 20;
    d.TotalTimeP = 3600;
    d.TotalTimeI = 61;
  });
  // All ten writes come before the single refresh. Reset day 25 is still ahead on 20 June, so the
  // next reset is in the same month.
  EXPECT_EQ(take(), (Log{
                        "writeInt Settings/FmtTime=2",
                        "writeInt Settings/ObsTime=1",
                        "writeInt Settings/ResetDay=25",
                        "writeInt Settings/HangUpTime=7200",
                        "writeInt Settings/AdvTimeP=10",
                        "writeInt Settings/AdvTimeI=20",
                        "writeText Settings/Password=",
                        "writeInt Data/ResetDayNext=20240625",
                        "writeInt Data/TotalTimeP=3600",
                        "writeInt Data/TotalTimeI=61",
                        "refresh",
                    }));
  EXPECT_EQ(window.shown.phoneTimeText, "1時間 00分 00秒");
  EXPECT_EQ(window.shown.netTimeText, "0時間 01分 01秒");
  EXPECT_EQ(window.shown.limitTimeText, "2時間 00分 00秒");
  EXPECT_EQ(window.shown.watchTargetText, strings::WatchPhone);
  EXPECT_EQ(window.shown.phoneStatusText, strings::InCall);
  EXPECT_TRUE(state.meter.phoneSessionOpen);
  EXPECT_EQ(state.meter.phoneStartTick, 4242u);
  EXPECT_EQ(state.lastHangUpTick, 99u);
}

TEST_F(Apply, OkWithoutChangeWritesEverythingBackAndComputesTheNextReset) {
  // A date long past, to show that OK computes the next reset from today's date and the reset day,
  // not from the stored one.
  state.period.ResetDayNext = 20200101;
  apply([](SettingsData&) {});
  Log expected = FullSave;
  expected[7] = "writeInt Data/ResetDayNext=20240701";
  expected.push_back("refresh");
  EXPECT_EQ(take(), expected);
}

TEST_F(Apply, UnchangedTotalsKeepTheLiveTotalChangedOnesTakeTheTypedValue) {
  // The copy is taken before the totals move below. The phone total is 1234 in both copies, so the
  // live 1400 stays; the net total went from 567 to 70, so 70 replaces the live 900.
  const SettingsData opened = settingsData(state);
  SettingsData confirmed = opened;
  confirmed.TotalTimeI = 70;
  // Sessions closed while the dialog was open.
  state.meter.TotalTimeP = 1400;
  state.meter.TotalTimeI = 900;
  applySettings(opened, confirmed, state, {clock, store, window});
  EXPECT_EQ(state.meter.TotalTimeP, 1400u);
  EXPECT_EQ(state.meter.TotalTimeI, 70u);
  EXPECT_TRUE(has("writeInt Data/TotalTimeP=1400"));
  EXPECT_TRUE(has("writeInt Data/TotalTimeI=70"));
}

TEST_F(Apply, PasswordPlaceholderKeepsEmptyRemovesTextSetsANewOne) {
  state.Password = makePasswordValue("old");
  const std::string old = state.Password;
  // The untouched field still carries the placeholder, and the stored value stays the same to the
  // byte; it is not hashed again.
  apply([](SettingsData&) {});
  EXPECT_EQ(state.Password, old);

  apply([](SettingsData& d) { d.passwordText = {"new", false}; });
  EXPECT_TRUE(isPasswordHash(state.Password));
  EXPECT_TRUE(checkPassword("new", state.Password));

  // A typed text that reads like the placeholder is a new password all the same.
  apply([](SettingsData& d) { d.passwordText = {std::string(PasswordPlaceholder), false}; });
  EXPECT_TRUE(checkPassword(PasswordPlaceholder, state.Password));

  apply([](SettingsData& d) { d.passwordText = {"", false}; });
  EXPECT_EQ(state.Password, "");
  // Drops the writes of the four applies, so that log.front() below is the first thing the exit
  // does.
  take();
  commands.exitCommand();
  EXPECT_EQ(log.front(), "destroyWindow") << "no password asked after it was removed";
}

TEST_F(Apply, NoFormatButtonStoresMinusOneAndKeepsTheTexts) {
  state.texts.phoneTimeText = "1234秒";
  // With no button checked the format is -1, which the store shows as unsigned: 4294967295. The
  // phone total does change to 5, yet its text stays, since that index selects no format.
  apply([](SettingsData& d) {
    d.FmtTime = -1;
    d.TotalTimeP = 5;
  });
  EXPECT_TRUE(has("writeInt Settings/FmtTime=4294967295"));
  EXPECT_EQ(window.shown.phoneTimeText, "1234秒");
}

TEST_F(Commands, AdvancedSettingsBehindTheGateStoredAtOkAndInForceAtTheNextTick) {
  state.Password = "Abc123";
  state.advanced.MaxCallTime = 0;
  host.typed = "wrong";
  // Would answer OK, so the missing "advancedDialog" entry shows that a wrong password stops the
  // command first.
  host.advanced = [](AdvancedData&) { return true; };
  commands.advancedCommand();
  EXPECT_EQ(take(), Log{"passwordDialog"});

  host.typed = "Abc123";
  host.advanced = [](AdvancedData& d) {
    d.capOn = true;
    return false;
  };
  commands.advancedCommand();
  EXPECT_EQ(take(), (Log{"passwordDialog", "advancedDialog"})) << "cancel writes nothing";
  EXPECT_EQ(state.advanced.MaxCallTime, 0u);

  host.advanced = [](AdvancedData& d) {
    d.capOn = true;
    // The dialog counts in minutes and the state in seconds: 1 is stored as 60. The empty list of
    // warnings is written as "0".
    d.capMinutes = 1;
    d.warnings = {};
    return true;
  };
  commands.advancedCommand();
  // Only the six advanced values are written: no full save and no refresh, unlike an OK in the
  // settings dialog.
  EXPECT_EQ(take(), (Log{"passwordDialog", "advancedDialog", "writeInt Settings/IdleHangUp=0",
                         "writeInt Settings/IdleBytes=1024", "writeInt Settings/MaxCallTime=60",
                         "writeInt Settings/PricePerUnitP=0", "writeInt Settings/PricePerUnitI=0",
                         "writeText Settings/WarnBefore=0"}));
  EXPECT_EQ(state.advanced.MaxCallTime, 60u);

  // No restart: a call of a minute is hung up at the next tick.
  remote.set({0, 1, 1});
  remote.setStatus(1, {0, true});
  flags.lineUp = 1;
  state.meter.openSession(LineKind::phone, clock.now);
  // 60000 ms is exactly the cap of 60 seconds, so the limit is reached at equality, not only
  // beyond it.
  clock.now += 60000;
  controller.onTick();
  EXPECT_EQ(remote.hungUp, std::vector<ConnectionHandle>{1});
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

TEST_F(Apply, EachTotalTheUserChangedIsKeptAsACorrection) {
  MemoryHistoryStore history;
  HistoryRecorder recorder{history};
  state.period = {1, 20240701};
  state.meter.TotalTimeP = 1400;
  state.meter.TotalTimeI = 900;
  const SettingsData opened = settingsData(state);
  SettingsData confirmed = opened;
  confirmed.TotalTimeP = 0;
  // The recorder is the optional last member; the other apply tests leave it out. The phone total
  // goes from 1400 to 0 and gives one correction, with the old and the new value; the net total is
  // unchanged and gives none.
  applySettings(opened, confirmed, state, {clock, store, window, &recorder});
  // OK without a change corrects nothing.
  const SettingsData again = settingsData(state);
  SettingsData same = again;
  applySettings(again, same, state, {clock, store, window, &recorder});

  ASSERT_EQ(history.correctionRows.size(), 1u);
  EXPECT_EQ(history.correctionRows[0].correction,
            (Correction{LineKind::phone, clock.utc, 1400, 0}));
  // The period's start is derived from the reset: with day 1 and the next reset on 20240701, it
  // began on 20240601.
  EXPECT_EQ(history.periodRows.at(0).start, 20240601u);
}

}  // namespace
}  // namespace varnel
