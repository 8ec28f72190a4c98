// The dialogs on real widgets, offscreen: keys and texts typed into the fields, messages caught
// by the recording box.
#include "dialogs/dialogs_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "accounting/types.h"
#include "base/qt_text.h"
#include "framework/fake_clock.h"
#include "framework/fake_message_box.h"
#include "modal_script.h"
#include "monitor/monitor_fakes.h"
#include "resources/strings.h"
#include "store/fake_profile.h"
#include "watch/fakes.h"

namespace varnel {
namespace {

using test::commitText;
using test::ModalScript;
using test::press;
using test::retype;
namespace sc = SettingsControl;
namespace tc = TimeEntryControl;

// The lower bound is fixed at 0, so rangeMessage(28) reads "0 から 28 までの整数を入力してください。"; the advanced
// dialog has fields that start at 1, and its tests build their own text.
std::string rangeMessage(std::uint32_t max) {
  return "0 から " + std::to_string(max) + " までの整数を入力してください。";
}
// Held as a std::string so that it can stand in the vectors compared with the shown messages.
const std::string NotANumber(strings::NotANumberMessage);
const std::string LengthEight = "8 文字以内で入力してください。";

// The id must be that of a line edit in the dialog, since the callers use the result without a
// null check.
QLineEdit* field(TemplateDialog& d, int id) {
  return d.control<QLineEdit>(id);
}
// The ASSERT leaves only this helper, not the test that called it, and it needs a function that
// returns void.
void click(TemplateDialog& d, int id) {
  auto* button = d.control<QAbstractButton>(id);
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

// --- the password dialog, through the host the gate uses ---

class PasswordDialogTest : public testing::Test {
 protected:
  // Opens the dialog, lets `act` type and close it; gives what the host reported.
  std::optional<std::string> ask(const std::function<void(PasswordDialog&)>& act) {
    // Stays empty unless the host reports OK, which keeps a cancelled dialog apart from one
    // confirmed with an empty field.
    std::optional<std::string> result;
    ModalScript script;
    // The step has to be registered before the run, because runPasswordDialog does not return
    // until the dialog is closed.
    script.on<PasswordDialog>(act);
    script.run([&] {
      std::string entry;
      if (host.runPasswordDialog(entry)) result = entry;
    });
    return result;
  }

  // Declared before the host, which is built from it.
  FakeMessageBox messages;
  // The callbacks play no part in these tests: one gives null, the other does nothing. NestedExit
  // below passes a second one that really shuts down.
  QtCommandHost host{messages, [] { return nullptr; }, [] {}};
};

// Four ways to close the dialog, of which only Enter gives a text. An "x" is typed before Cancel
// and Escape, so an entry that leaked through would show up as "x" instead of nothing.
TEST_F(PasswordDialogTest, EnterGivesTheTypedTextCancelEscapeAndCloseBoxGiveNothing) {
  EXPECT_EQ(ask([](PasswordDialog& d) {
              EXPECT_EQ(d.focusWidget(), field(d, PasswordControl::entry))
                  << "the focus starts in the field";
              EXPECT_EQ(field(d, PasswordControl::entry)->echoMode(), QLineEdit::Password);
              QTest::keyClicks(field(d, PasswordControl::entry), "Abc 12");
              press(d, Qt::Key_Return);
            }),
            "Abc 12");
  EXPECT_EQ(ask([](PasswordDialog& d) {
              QTest::keyClicks(field(d, PasswordControl::entry), "x");
              click(d, templates::IdCancel);
            }),
            std::nullopt);
  EXPECT_EQ(ask([](PasswordDialog& d) {
              QTest::keyClicks(field(d, PasswordControl::entry), "x");
              press(d, Qt::Key_Escape);
            }),
            std::nullopt);
  EXPECT_EQ(ask([](PasswordDialog& d) { d.close(); }), std::nullopt);
  EXPECT_TRUE(messages.shown.empty());
}

// The limit counts bytes of the code page, not characters. Nine Latin letters are cut to eight;
// each kana takes two bytes, so the five of パスワード would need ten and only the first four are kept.
TEST_F(PasswordDialogTest, TypingAndPastingStopAtEightBytesOfTheJapaneseCodePage) {
  EXPECT_EQ(ask([](PasswordDialog& d) {
              QTest::keyClicks(field(d, PasswordControl::entry), "abcdefghi");
              press(d, Qt::Key_Return);
            }),
            "abcdefgh");
  EXPECT_EQ(ask([](PasswordDialog& d) {
              commitText(field(d, PasswordControl::entry), QStringLiteral("パスワード"));
              press(d, Qt::Key_Return);
            }),
            "パスワー");
}

// setControlText gets nine letters past the limit on typing, which leaves the check at OK to
// refuse them. The dialog must stay open with the whole text selected, and a shorter text must
// then be accepted in the same dialog.
TEST_F(PasswordDialogTest, ALongerTextAtOkIsRefusedWithItsTextSelected) {
  EXPECT_EQ(ask([&](PasswordDialog& d) {
              d.setControlText(PasswordControl::entry, "abcdefghi");
              press(d, Qt::Key_Return);
              EXPECT_EQ(messages.shown, std::vector<std::string>{LengthEight});
              EXPECT_TRUE(d.isVisible());
              EXPECT_EQ(d.focusWidget(), field(d, PasswordControl::entry));
              EXPECT_EQ(field(d, PasswordControl::entry)->selectedText(),
                        QStringLiteral("abcdefghi"));
              retype(field(d, PasswordControl::entry), "ok");
              press(d, Qt::Key_Return);
            }),
            "ok");
}

// QString copies share one buffer, so the copy taken before the wipe shows what became of the
// field's own memory: six NUL characters, one for each letter of "secret". Had the wipe written to
// a detached copy, or merely cleared the field, `shared` would still read "secret".
TEST(WipeField, OverwritesTheFieldsOwnBuffer) {
  QLineEdit edit;
  QTest::keyClicks(&edit, "secret");
  const QString shared = edit.text();
  wipeField(&edit);
  EXPECT_TRUE(edit.text().isEmpty());
  EXPECT_EQ(shared, QString(6, QChar(u'\0')));
}

// --- the settings dialog ---

SettingsData someData() {
  // The starting point of the tests below, which rely on several of these values: FmtTime 0 checks
  // the seconds button, ObsTime 2 the net button, and 3600 in TotalTimeP splits into 1 hour, 0
  // minutes, 0 seconds.
  SettingsData d;
  d.AdvTimeI = 60;
  d.AdvTimeP = 180;
  d.FmtTime = 0;
  d.ObsTime = 2;
  d.HangUpTime = 36000;
  d.ResetDay = 1;
  d.TotalTimeI = 567;
  d.TotalTimeP = 3600;
  return d;
}

class SettingsDialogTest : public testing::Test {
 protected:
  // Runs the dialog on `data` with the steps given; true when it ended with OK.
  bool run(ModalScript& script) {
    // Stays false for every ending but OK. The dialog writes accepted values into the fixture's
    // `data`, which the tests read after the run.
    bool ok = false;
    script.run([&] {
      SettingsDialog dialog(data, messages, nullptr);
      ok = dialog.doModal() == templates::IdOk;
    });
    return ok;
  }
  // Empties the list as it hands it over, so that each check sees just the messages shown since
  // the previous one.
  std::vector<std::string> takeMessages() { return std::exchange(messages.shown, {}); }

  SettingsData data = someData();
  FakeMessageBox messages;
};

// The field shows the fixed placeholder in place of the stored text, and OK without an edit must
// hand back a password field equal to the one that went in.
TEST_F(SettingsDialogTest, ShowsTheValuesAndOkWithoutChangeGivesThemBack) {
  data.passwordText = startingPasswordField("$argon2id$x");
  // A copy, because the dialog writes its results into `data` itself.
  const SettingsData before = data;
  ModalScript script;
  script.on<SettingsDialog>([](SettingsDialog& d) {
    EXPECT_EQ(field(d, sc::TotalTimeP)->text(), QStringLiteral("3600"));
    EXPECT_EQ(field(d, sc::HangUpTime)->text(), QStringLiteral("36000"));
    // Masked because alignment() also carries the vertical flag.
    EXPECT_EQ(field(d, sc::TotalTimeP)->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(d.control<QAbstractButton>(sc::FmtTimeSeconds)->isChecked());
    EXPECT_TRUE(d.control<QAbstractButton>(sc::ObsTimeNet)->isChecked());
    EXPECT_EQ(field(d, sc::Password)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field(d, sc::Password)->text(), toQString(PasswordPlaceholder));
    EXPECT_EQ(d.focusWidget(), d.control<QWidget>(templates::IdOk));
    press(d, Qt::Key_Return);
  });
  EXPECT_TRUE(run(script));
  EXPECT_EQ(data, before);
  EXPECT_TRUE(messages.shown.empty());
}

// Each case puts one bad text into otherwise good data. A sign is refused even before a zero
// ("+0"), as are a fraction, a trailing letter and an empty field; 29 is a number, but past the
// last reset day of 28, and gets the range message instead.
TEST_F(SettingsDialogTest, FaultsOneAtATimeWithFocusAndSelection) {
  struct Case {
    int id;
    const char* typed;
    std::string message;
  };
  const std::vector<Case> cases = {
      {sc::ResetDay, "29", rangeMessage(28)}, {sc::AdvTimeI, "", NotANumber},
      {sc::AdvTimeI, "-1", NotANumber},       {sc::AdvTimeP, "1.5", NotANumber},
      {sc::TotalTimeI, "12a", NotANumber},    {sc::TotalTimeP, "+0", NotANumber},
  };
  for (const Case& k : cases) {
    // Fresh values for each case, so that the one typed text is the only fault in the dialog.
    data = someData();
    ModalScript script;
    script.on<SettingsDialog>([&](SettingsDialog& d) {
      retype(field(d, k.id), k.typed);
      press(d, Qt::Key_Return);
      EXPECT_EQ(takeMessages(), std::vector<std::string>{k.message}) << k.typed;
      EXPECT_EQ(d.focusWidget(), field(d, k.id)) << k.typed;
      EXPECT_EQ(field(d, k.id)->selectedText(), QString::fromLatin1(k.typed)) << k.typed;
      // Closes the dialog that the refused Enter left open; without it the run would not end.
      press(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(run(script)) << k.typed;
  }
}

// Spaces around a number and leading zeros are accepted, and 0 is a valid reset day. 4294967296 is
// 2 to the 32nd: cut to 32 bits it would become 0 and pass as valid, so the range message shows
// that the check comes before any narrowing.
TEST_F(SettingsDialogTest, AcceptedTextsAndTheLimitPastThirtyTwoBits) {
  ModalScript script;
  script.on<SettingsDialog>([&](SettingsDialog& d) {
    retype(field(d, sc::AdvTimeP), " 180 ");
    retype(field(d, sc::AdvTimeI), "007");
    retype(field(d, sc::ResetDay), "0");
    d.setControlText(sc::HangUpTime, "4294967296");  // wider than typing allows
    press(d, Qt::Key_Return);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{rangeMessage(MaxSeconds)});
    retype(field(d, sc::HangUpTime), "600");
    press(d, Qt::Key_Return);
  });
  EXPECT_TRUE(run(script));
  EXPECT_EQ(data.AdvTimeP, 180u);
  EXPECT_EQ(data.AdvTimeI, 7u);
  EXPECT_EQ(data.ResetDay, 0u);
  EXPECT_EQ(data.HangUpTime, 600u);
}

// Each Enter reports one fault. AdvTimeP is checked before ResetDay, whose message comes only once
// the first field is mended.
TEST_F(SettingsDialogTest, TwoFaultsReportTheFirstThenTheNext) {
  ModalScript script;
  script.on<SettingsDialog>([&](SettingsDialog& d) {
    retype(field(d, sc::AdvTimeP), "x");
    retype(field(d, sc::ResetDay), "29");
    press(d, Qt::Key_Return);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{NotANumber});
    EXPECT_EQ(d.focusWidget(), field(d, sc::AdvTimeP));
    retype(field(d, sc::AdvTimeP), "30");
    press(d, Qt::Key_Return);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{rangeMessage(28)});
    EXPECT_EQ(d.focusWidget(), field(d, sc::ResetDay));
    press(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(run(script));
}

// The time entry opens on 3600 as 1, 0 and 0. OK joins the parts again: 999 × 3600 + 59 × 60 + 59
// = 3599999. That goes into the field of the settings dialog only, which is then cancelled, so the
// run ends false.
TEST_F(SettingsDialogTest, TimeEntryShowsTheSplitAndOkPutsTheJoinedValueBack) {
  ModalScript script;
  // The steps follow the order in which the dialogs come to the front; the settings dialog has a
  // second step for its return after the time entry closes.
  script.on<SettingsDialog>([](SettingsDialog& d) { click(d, sc::TotalTimePButton); })
      .on<TimeEntryDialog>([&](TimeEntryDialog& t) {
        EXPECT_EQ(field(t, tc::hours)->text(), QStringLiteral("1"));
        EXPECT_EQ(field(t, tc::minutes)->text(), QStringLiteral("0"));
        EXPECT_EQ(field(t, tc::seconds)->text(), QStringLiteral("0"));
        retype(field(t, tc::minutes), "60");
        press(t, Qt::Key_Return);
        EXPECT_EQ(takeMessages(), std::vector<std::string>{rangeMessage(59)});
        EXPECT_TRUE(t.isVisible());
        retype(field(t, tc::hours), "999");
        retype(field(t, tc::minutes), "59");
        retype(field(t, tc::seconds), "5x9");  // digits only: the letter never arrives
        EXPECT_EQ(field(t, tc::seconds)->text(), QStringLiteral("59"));
        press(t, Qt::Key_Return);
      })
      .on<SettingsDialog>([](SettingsDialog& d) {
        EXPECT_EQ(field(d, sc::TotalTimeP)->text(), QStringLiteral("3599999"));
        press(d, Qt::Key_Escape);
      });
  EXPECT_FALSE(run(script));
}

// A stored value over the limit is reported but still opens the time entry, where 3600000 / 3600
// gives 1000 hours. OK refuses that as over 999, and Escape leaves the field as it was.
TEST_F(SettingsDialogTest, LimitOfThreeMillionSixHundredThousandOpensAThousandHours) {
  data.HangUpTime = 3600000;  // stored outside the range
  ModalScript script;
  script.on<SettingsDialog>([](SettingsDialog& d) { click(d, sc::HangUpTimeButton); })
      .on<TimeEntryDialog>([&](TimeEntryDialog& t) {
        EXPECT_EQ(takeMessages(), std::vector<std::string>{rangeMessage(MaxSeconds)});
        EXPECT_EQ(field(t, tc::hours)->text(), QStringLiteral("1000"));
        press(t, Qt::Key_Return);
        EXPECT_EQ(takeMessages(), std::vector<std::string>{rangeMessage(999)});
        press(t, Qt::Key_Escape);
      })
      .on<SettingsDialog>([](SettingsDialog& d) {
        EXPECT_EQ(field(d, sc::HangUpTime)->text(), QStringLiteral("3600000"));
        press(d, Qt::Key_Escape);
      });
  EXPECT_FALSE(run(script));
}

// Opening the time entry for one field also checks the others, so the "abc" in AdvTimeI is
// reported although another button was clicked. Cancelling keeps the letters; confirming rewrites
// that field too, with the 60 it held at the start.
TEST_F(SettingsDialogTest, LettersInTheNetUnitSurviveACancelledTimeEntryNotAConfirmedOne) {
  ModalScript script;
  script
      .on<SettingsDialog>([](SettingsDialog& d) {
        retype(field(d, sc::AdvTimeI), "abc");
        click(d, sc::TotalTimeIButton);
      })
      .on<TimeEntryDialog>([&](TimeEntryDialog& t) {
        EXPECT_EQ(takeMessages(), std::vector<std::string>{NotANumber});
        press(t, Qt::Key_Escape);
      })
      .on<SettingsDialog>([](SettingsDialog& d) {
        EXPECT_EQ(field(d, sc::AdvTimeI)->text(), QStringLiteral("abc"));
        click(d, sc::TotalTimeIButton);
      })
      .on<TimeEntryDialog>([&](TimeEntryDialog& t) {
        // Clears what the second opening reported; the first one has already been checked.
        takeMessages();
        press(t, Qt::Key_Return);
      })
      .on<SettingsDialog>([](SettingsDialog& d) {
        EXPECT_EQ(field(d, sc::AdvTimeI)->text(), QStringLiteral("60"));
        press(d, Qt::Key_Escape);
      });
  EXPECT_FALSE(run(script));
}

// Focus, tabbing and selecting leave the placeholder alone, while the first edit drops it whole: a
// typed "a" gives "a" and a backspace gives an empty text. The flag, not the text, records the
// edit, so typing the placeholder's own characters gives the same text with false.
TEST_F(SettingsDialogTest, PlaceholderGoesAtTheFirstEditAndOnlyThen) {
  struct Case {
    const char* name;
    std::function<void(QLineEdit*)> act;
    PasswordField expected;
  };
  const std::vector<Case> cases = {
      {"left alone", [](QLineEdit*) {}, startingPasswordField("stored")},
      {"tabbed through", [](QLineEdit* f) { f->setFocus(Qt::TabFocusReason); },
       startingPasswordField("stored")},
      {"select all", [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier); },
       startingPasswordField("stored")},
      {"a key typed", [](QLineEdit* f) { QTest::keyClicks(f, "a"); }, {"a", false}},
      {"backspace", [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Backspace); }, {"", false}},
      {"the placeholder typed",
       [](QLineEdit* f) { QTest::keyClicks(f, std::string(PasswordPlaceholder).c_str()); },
       {std::string(PasswordPlaceholder), false}},
      {"Japanese committed",
       [](QLineEdit* f) { commitText(f, QStringLiteral("暗号")); },
       {"暗号", false}},
      {"nine typed, eight kept",
       [](QLineEdit* f) { QTest::keyClicks(f, "abcdefghi"); },
       {"abcdefgh", false}},
  };
  for (const Case& k : cases) {
    data = someData();
    data.passwordText = startingPasswordField("stored");
    ModalScript script;
    script.on<SettingsDialog>([&](SettingsDialog& d) {
      QLineEdit* f = field(d, sc::Password);
      f->setFocus(Qt::MouseFocusReason);
      // Puts the cursor after the text with nothing selected. With a selection, a typed key would
      // replace the placeholder through the line edit's ordinary behaviour and the case would
      // prove nothing about the dialog.
      f->end(false);
      k.act(f);
      click(d, templates::IdOk);
    });
    EXPECT_TRUE(run(script)) << k.name;
    EXPECT_EQ(data.passwordText, k.expected) << k.name;
  }
}

// With no button of the group checked there is no choice to read, so OK gives -1 and the stored 7
// is not kept.
TEST_F(SettingsDialogTest, StoredFormatOutsideTheGroupChecksNoButtonAndGivesMinusOne) {
  data.FmtTime = 7;
  ModalScript script;
  script.on<SettingsDialog>([](SettingsDialog& d) {
    for (int id : {sc::FmtTimeSeconds, sc::FmtTimeMinutes, sc::FmtTimeHours})
      EXPECT_FALSE(d.control<QAbstractButton>(id)->isChecked());
    press(d, Qt::Key_Return);
  });
  EXPECT_TRUE(run(script));
  EXPECT_EQ(data.FmtTime, -1);
}

// --- the commands on the real dialogs: nested exits ---

class NestedExit : public testing::Test, protected ControllerRig {
 protected:
  // Both settingsCommand and exitCommand ask for this password first, so it has to match what the
  // steps type.
  NestedExit() {
    remote.set({0, 0, 0});
    clock.now = 100000;
    state.Password = "Abc123";
  }
  // Counts whole entries: "writeInt Settings/ResetDay=1" does not match a longer line that begins
  // the same way.
  int count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

  // The second callback shuts the controller down, which saves the state, and then tells Qt to
  // leave its event loops; that is what closes the dialogs still waiting underneath.
  QtCommandHost host{messages, [] { return nullptr; },
                     [this] {
                       controller.shutDown();
                       QCoreApplication::exit(0);
                     }};
  MonitorCommands commands{state, {clock, store, line, window, messages, host}};
};

// An exit typed into a second password dialog while the settings dialog and its time entry
// are open: all of them close, the waiting commands end as cancelled, nothing is applied.
TEST_F(NestedExit, TakesTheOpenDialogsAndTheWaitingCommandsEndAsCancelled) {
  ModalScript script;
  script
      .on<PasswordDialog>([](PasswordDialog& d) {
        QTest::keyClicks(field(d, PasswordControl::entry), "Abc123");
        press(d, Qt::Key_Return);
      })
      .on<SettingsDialog>([](SettingsDialog& d) {
        // Typed but never confirmed, so the 9 must not reach the store.
        retype(field(d, sc::ResetDay), "9");
        click(d, sc::TotalTimePButton);
      })
      .on<TimeEntryDialog>([&](TimeEntryDialog&) { commands.exitCommand(); })
      .on<PasswordDialog>([](PasswordDialog& d) {
        // This second password belongs to exitCommand, called from inside the time entry's step;
        // the settings dialog and its time entry are still waiting in their own loops beneath it.
        QTest::keyClicks(field(d, PasswordControl::entry), "Abc123");
        press(d, Qt::Key_Return);
      });
  // Returns only after every nested dialog has been left, so the checks below see the finished
  // exit.
  script.run([&] { commands.settingsCommand(); });
  EXPECT_EQ(count("showClosingNotice"), 1);
  EXPECT_EQ(count("writeInt Settings/ResetDay=1"), 1) << "shutDown saved the old value";
  EXPECT_EQ(count("writeInt Settings/ResetDay=9"), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(messages.shown.empty());
  // The exit leaves Qt refusing further event loops until the application's own has run.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  // Ends when the timer queued just above fires; without that timer the loop would not return.
  QCoreApplication::exec();
}

// --- 詳細設定 ---

// A click on a check box's square, where a user clicks it.
void tick(TemplateDialog& d, int id) {
  auto* box = d.control<QAbstractButton>(id);
  ASSERT_NE(box, nullptr) << id;
  // A QTest click lands in the middle of the widget by default, which can miss a check box that is
  // wider than its square and label.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

class AdvancedDialogTest : public testing::Test {
 protected:
  // Works as in SettingsDialogTest: accepted values end up in `data`, and only OK gives true.
  bool run(ModalScript& script) {
    bool ok = false;
    script.run([&] {
      AdvancedDialog dialog(data, messages, nullptr);
      ok = dialog.doModal() == templates::IdOk;
    });
    return ok;
  }
  std::vector<std::string> takeMessages() { return std::exchange(messages.shown, {}); }

  // Turned into dialog values by advancedData: "600,60" gives warnings at 10 and 1 minutes with
  // the third at 0, and the 5400 seconds give a cap that is on at 90 minutes. The idle rule is
  // off, yet its field shows 10.
  AdvancedData data = advancedData({0, 1024, 5400, 0, 0, "600,60"});
  FakeMessageBox messages;
};

TEST_F(AdvancedDialogTest, ShowsTheValuesAndTakesWhatIsTypedAndTicked) {
  namespace ac = AdvancedControl;
  ModalScript script;
  script.on<AdvancedDialog>([](AdvancedDialog& d) {
    EXPECT_EQ(field(d, ac::warn1Minutes)->text(), QStringLiteral("10"));
    EXPECT_EQ(field(d, ac::warn2Minutes)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(d, ac::warn3Seconds)->text(), QStringLiteral("0"));
    EXPECT_FALSE(d.control<QAbstractButton>(ac::IdleHangUpOn)->isChecked());
    EXPECT_EQ(field(d, ac::IdleHangUpMinutes)->text(), QStringLiteral("10"));
    EXPECT_TRUE(d.control<QAbstractButton>(ac::MaxCallTimeOn)->isChecked());
    EXPECT_EQ(field(d, ac::MaxCallTimeMinutes)->text(), QStringLiteral("90"));
    EXPECT_EQ(d.focusWidget(), field(d, ac::warn1Minutes));

    retype(field(d, ac::warn3Minutes), "0");
    retype(field(d, ac::warn3Seconds), "30");
    // A tick flips the box: this rule was off and goes on, while the cap below was on and goes
    // off.
    tick(d, ac::IdleHangUpOn);
    retype(field(d, ac::IdleHangUpMinutes), "5");
    retype(field(d, ac::IdleBytes), "2048");
    tick(d, ac::MaxCallTimeOn);
    retype(field(d, ac::PricePerUnitP), "10");
    retype(field(d, ac::PricePerUnitI), "3");
    press(d, Qt::Key_Return);
  });
  EXPECT_TRUE(run(script));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(data.warnings[2], (WarningTime{0, 30}));
  EXPECT_TRUE(data.idleOn);
  EXPECT_EQ(data.idleMinutes, 5u);
  EXPECT_EQ(data.IdleBytes, 2048u);
  EXPECT_FALSE(data.capOn);
  EXPECT_EQ(data.PricePerUnitP, 10u);
  EXPECT_EQ(data.PricePerUnitI, 3u);
}

// Each row breaks one field. 4294967296 is a whole number too large for 32 bits and must get the
// range message, not turn into 0. The 0 minutes are refused because the cap is on in this data and
// its range starts at 1.
TEST_F(AdvancedDialogTest, RefusesEachBadValueWithItsMessageFocusAndSelection) {
  namespace ac = AdvancedControl;
  const auto range = [](std::uint32_t min, std::uint32_t max) {
    return std::to_string(min) + " から " + std::to_string(max) + " までの整数を入力してください。";
  };
  struct Case {
    int id;
    const char* typed;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ac::warn1Minutes, "", NotANumber},
      {ac::warn2Seconds, "abc", NotANumber},
      {ac::IdleBytes, "-5", NotANumber},
      {ac::PricePerUnitP, "1.5", NotANumber},
      {ac::PricePerUnitI, "4294967296", range(0, PricePerUnitMax)},
      {ac::warn3Seconds, "60", range(0, 59)},
      {ac::MaxCallTimeMinutes, "0", range(1, MinutesMax)},
  };
  for (const Case& k : cases) {
    // Undoes whatever the previous case left, so that one field alone is at fault.
    data = advancedData({0, 1024, 5400, 0, 0, "600,60"});
    ModalScript script;
    script.on<AdvancedDialog>([&](AdvancedDialog& d) {
      d.setControlText(k.id, k.typed);  // past what typing allows, as a paste of any length
      press(d, Qt::Key_Return);
      EXPECT_EQ(takeMessages(), std::vector<std::string>{k.message}) << k.typed;
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.focusWidget(), field(d, k.id)) << k.typed;
      EXPECT_EQ(field(d, k.id)->selectedText(), QString::fromLatin1(k.typed)) << k.typed;
      press(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(run(script)) << k.typed;
  }
}

// The same 0 is accepted while the idle rule is off and refused once its box is ticked.
TEST_F(AdvancedDialogTest, TheMinutesOfARuleThatIsOffAreNotChecked) {
  namespace ac = AdvancedControl;
  ModalScript script;
  script.on<AdvancedDialog>([&](AdvancedDialog& d) {
    retype(field(d, ac::IdleHangUpMinutes), "0");
    press(d, Qt::Key_Return);  // off: taken as it is
  });
  EXPECT_TRUE(run(script));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(data.idleOn);

  // Opens on the data the first run left. The rule must still be off there, or the tick would
  // switch it off instead of on.
  ModalScript again;
  again.on<AdvancedDialog>([&](AdvancedDialog& d) {
    retype(field(d, ac::IdleHangUpMinutes), "0");
    tick(d, ac::IdleHangUpOn);
    press(d, Qt::Key_Return);
    // The limits are spelled out here rather than taken from MinutesMax, so a change of that
    // constant shows up.
    EXPECT_EQ(takeMessages(),
              std::vector<std::string>{"1 から 59999 までの整数を入力してください。"});
    EXPECT_EQ(d.focusWidget(), field(d, ac::IdleHangUpMinutes));
    retype(field(d, ac::IdleHangUpMinutes), "20");
    press(d, Qt::Key_Return);
  });
  EXPECT_TRUE(run(again));
  EXPECT_TRUE(data.idleOn);
  EXPECT_EQ(data.idleMinutes, 20u);
}

}  // namespace
}  // namespace varnel
