/*
 * Tests the dialogs built from templates as real widgets: font and units, placement, tab order,
 * keys, the exchange of values with the fields, and the limits on typing. Controls are reached by
 * their template ids. A subclass names its values in exchange(), which serves both ways:
 * updateData(false) loads them into the controls and updateData(true) saves them back. doModal()
 * blocks, so its tests queue their steps beforehand on a zero timer that fires inside its loop.
 * FakeMessageBox records the messages, so that none waits for a user.
 */
#include "framework/template_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "base/qt_text.h"
#include "framework/centring.h"
#include "framework/fake_message_box.h"
#include "resources/strings.h"

namespace varnel {
namespace {

namespace t = templates;
namespace mc = MonitorControl;
namespace sc = SettingsControl;
namespace tc = TimeEntryControl;

// Records the commands instead of acting on them, unless told to pass them on.
class RecordingDialog : public TemplateDialog {
 public:
  RecordingDialog(const t::DialogTemplate& dialogTemplate, MessageBox& messages)
      : TemplateDialog(dialogTemplate, messages) {}
  void command(int id) override {
    commands.push_back(id);
    if (passOn) TemplateDialog::command(id);
  }
  std::vector<int> commands;
  bool passOn = false;
};

// Three number fields with ranges. The starting values 1, 2 and 3 all differ, so that a load into
// the wrong field would show.
class TimeEntry final : public TemplateDialog {
 public:
  explicit TimeEntry(MessageBox& messages) : TemplateDialog(t::TimeEntryDialog, messages) {}
  std::uint32_t hours = 1, minutes = 2, seconds = 3;

 protected:
  // The order matters: a save goes through the fields as listed and stops at the first that fails,
  // so the values after it keep what they had.
  void exchange(DataExchange& dx) override {
    dx.number(TimeEntryControl::hours, hours, 0, 999);
    dx.number(TimeEntryControl::minutes, minutes, 0, 59);
    dx.number(TimeEntryControl::seconds, seconds, 0, 59);
  }
};

// Two radio groups and a text with a limit. Each group is named by its first button, and its value
// is the index counted from there: format 1 is the second button of its group, watched 2 the third
// of the other.
class Settings final : public TemplateDialog {
 public:
  explicit Settings(MessageBox& messages) : TemplateDialog(t::SettingsDialog, messages) {}
  int format = 1;
  int watched = 2;
  std::string password;

 protected:
  void exchange(DataExchange& dx) override {
    dx.radio(SettingsControl::FmtTimeSeconds, format);
    dx.radio(SettingsControl::ObsTimeNone, watched);
    dx.text(SettingsControl::Password, password, 8);
  }
};

TEST(DialogFont, IsTheJapanesePGothicAskedForByTheTemplateName) {
  const QFont font = dialogFont();
  // family() gives back the name that was asked for, while QFontInfo tells which font the system
  // matched to it. The test therefore needs IPAPGothic installed and the template's name resolving
  // to it.
  EXPECT_EQ(font.family(), toQString(t::FontFamily));
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(QFontInfo(font).pointSize(), 9);
  // 9 pt at 96 dpi: 12 pixels. The letters of IPAPGothic average 7 pixels and its digits take
  // 7.5, so the units grow to a digit and a pixel, 9 across, and down alike from 13 to 17.
  const DialogBase base = dialogBase(font);
  // The bounds leave room around the expected 9 and 17 for small differences in the measured font.
  EXPECT_GE(base.x, 8);
  EXPECT_LE(base.x, 10);
  EXPECT_GE(base.y, 15);
  EXPECT_LE(base.y, 19);
}

// x and w scale by base.x / 4, y and h by base.y / 8, each rounded by itself. With a base of 6 by
// 13, 127 across gives 127 * 6 / 4 = 190.5, so 191, and 63 down gives 63 * 13 / 8 = 102.375, so
// 102.
TEST(DialogUnits, ScaleByAQuarterAcrossAndAnEighthDownRounded) {
  const DialogBase base{6, 13};
  struct Case {
    int x, y, w, h;
    QRect pixels;
  };
  const Case cases[] = {
      {0, 0, 0, 0, QRect(0, 0, 0, 0)},
      {4, 8, 4, 8, QRect(6, 13, 6, 13)},
      {1, 1, 1, 1, QRect(2, 2, 2, 2)},                // 1.5 and 1.625 round up
      {127, 63, 127, 63, QRect(191, 102, 191, 102)},  // 190.5, 102.375
      {3, 3, 2, 5, QRect(5, 5, 3, 8)},                // 4.5, 4.875, 3, 8.125
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toPixels(base, c.x, c.y, c.w, c.h), c.pixels) << c.x << "," << c.y;
  }
}

TEST(Centring, OnTheAreaThenInsideTheWorkArea) {
  const ScreenRect screen{0, 0, 1024, 740};
  struct Case {
    ScreenRect over;
    int w, h;
    ScreenPoint at;
  };
  // The corner is the middle of the area less half the size, then moved into the screen. For the
  // owner at 900 to 1100 the middle is 1000, so x starts at 900; a box 200 wide must start by 1024
  // - 200 = 824. Down, 740 - 50 = 690 becomes 740 - 100 = 640.
  const Case cases[] = {
      {screen, 200, 100, {412, 320}},
      {screen, 201, 101, {412, 320}},                 // 512 - 100, 370 - 50: truncated halves
      {{0, 0, 1025, 741}, 200, 100, {412, 320}},      // odd area: (0 + 1025) / 2 = 512
      {{-300, -200, -100, -100}, 200, 100, {0, 0}},   // owner off the left and top
      {{900, 700, 1100, 780}, 200, 100, {824, 640}},  // off the right and bottom
      {{0, 0, 100, 100}, 2000, 1000, {0, 0}},         // larger than the area: left/top win
  };
  for (const Case& c : cases) {
    EXPECT_EQ(centredIn(c.over, screen, c.w, c.h), c.at) << c.w << "x" << c.h;
  }
}

// Every template: each control where its table puts it, with its text, and the Tab key
// walking the tab stops in template order.
TEST(TemplateDialog, BuildsEveryTemplateAtItsDialogUnitsInTabOrder) {
  struct Case {
    const t::DialogTemplate* dialog;
    std::vector<int> tabOrder;  // the controls Tab reaches, from the first
    int defaultButton;
  };
  // A radio group counts as one tab stop, so the settings list names one button for each of its
  // two groups. The closing notice has no tab stop and no default button.
  const Case cases[] = {
      {&t::AboutBox, {t::IdOk}, t::IdOk},
      {&t::MonitorWindow, {t::IdCancel, mc::settingsButton, mc::hangUpButton}, t::IdCancel},
      {&t::ClosingNotice, {}, 0},
      {&t::SettingsDialog,
       {t::IdOk, t::IdCancel, sc::ResetDay, sc::AdvTimeP, sc::AdvTimeI, sc::TotalTimeP,
        sc::TotalTimePButton, sc::TotalTimeI, sc::TotalTimeIButton, sc::HangUpTime,
        sc::HangUpTimeButton, sc::ObsTimeNone, sc::FmtTimeSeconds, sc::Password},
       t::IdOk},
      {&t::PasswordDialog, {PasswordControl::entry, t::IdOk, t::IdCancel}, t::IdOk},
      {&t::TimeEntryDialog, {t::IdOk, t::IdCancel, tc::hours, tc::minutes, tc::seconds}, t::IdOk},
  };
  FakeMessageBox messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog->id);
    TemplateDialog dialog(*c.dialog, messages);
    dialog.create();
    dialog.show();
    // The focus and the Tab keys below need a window that is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const DialogBase& base = dialog.base();
    // size() leaves out the window frame, so the template's width and height are those of the area
    // inside it.
    EXPECT_EQ(dialog.size(), toPixels(base, 0, 0, c.dialog->w, c.dialog->h).size());
    EXPECT_EQ(dialog.windowTitle(), toQString(c.dialog->caption));

    const QList<QWidget*> children = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Counts the children that match an entry of the template by both id and pixel rectangle. The
    // id alone would not do, as controls without one share IdNone. The count must equal the number
    // of entries, so a control that is missing or misplaced fails the test.
    std::size_t built = 0;
    for (QWidget* w : children) {
      const int id = w->property("controlId").toInt();
      for (const t::Control& control : c.dialog->controls) {
        if (control.id != id ||
            w->geometry() != toPixels(base, control.x, control.y, control.w, control.h)) {
          continue;
        }
        ++built;
        // Text is looked up by id, so the controls that share IdNone cannot be checked this way.
        if (control.kind != t::Kind::icon && !control.text.empty() && id != t::IdNone) {
          EXPECT_EQ(dialog.controlText(id), std::string(control.text));
        }
        break;
      }
    }
    EXPECT_EQ(built, c.dialog->controls.size());

    std::vector<int> reached;
    if (!c.tabOrder.empty()) {
      QWidget* first = dialog.control(c.tabOrder.front());
      EXPECT_EQ(dialog.focusWidget(), first) << "the focus starts on the first tab stop";
      QWidget* w = first;
      // Tab is pressed until the focus is back on the first stop. With a single stop, as in the
      // about box, the first press already ends there. The limit of 32 ends a walk that circles
      // without coming back to the first.
      do {
        reached.push_back(w->property("controlId").toInt());
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
      } while (w != nullptr && w != first && reached.size() < 32);
    }
    EXPECT_EQ(reached, c.tabOrder);

    // Each push button is compared, so a second default button fails as well as a missing one.
    for (auto* button : dialog.findChildren<QPushButton*>()) {
      EXPECT_EQ(button->isDefault(), button->property("controlId").toInt() == c.defaultButton);
    }
    dialog.hide();
  }
}

TEST(TemplateDialog, ReadOnlyFieldsTakeAClickButNotTab) {
  FakeMessageBox messages;
  TemplateDialog dialog(t::MonitorWindow, messages);
  auto* field = dialog.control<QLineEdit>(mc::phoneTime);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isReadOnly());
  // Focus by click lets the user select and copy the text while Tab passes the field by.
  EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus);
  // alignment() carries the vertical flags too, so they are masked out before the comparison.
  EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(dialog.control<QLineEdit>(mc::phoneStatus)->alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
}

// The frame of a read-only field is drawn apart from its text: the fields must still look, with
// each new text and after the dialog was hidden, exactly as line edits with their own frames do
// (they touch, so all of them).
TEST(TemplateDialog, ReadOnlyFieldsLookAsLineEditsWithTheirOwnFrames) {
  FakeMessageBox messages;
  TemplateDialog dialog(t::MonitorWindow, messages);
  dialog.create();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The reference: a dialog of the same size and font with ordinary line edits at the same places.
  // It is never shown, as grab() can draw a hidden widget.
  QDialog plain;
  plain.setFont(dialog.font());
  plain.setFixedSize(dialog.size());
  const int ids[] = {mc::phoneStatus, mc::phoneTime,   mc::netStatus,
                     mc::netTime,     mc::watchTarget, mc::limitTime};
  std::vector<QLineEdit*> framed;
  QRect fields;
  for (const int id : ids) {
    const auto* field = dialog.control<QLineEdit>(id);
    auto* edit = new QLineEdit(&plain);
    edit->setGeometry(field->geometry());
    edit->setTextMargins(-2, 0, -2, 0);  // the builder takes back QLineEdit's own 2 pixels
    edit->setReadOnly(true);
    edit->setAlignment(field->alignment());
    framed.push_back(edit);
    // Grows to the rectangle around all six fields, so that one picture compares them together
    // with the edges where they touch.
    fields |= field->geometry();
  }
  for (const char* text : {"通話中", "3599999秒", "12秒"}) {
    for (std::size_t i = 0; i < framed.size(); ++i) {
      // Both dialogs get the new text in all their fields before the pictures are taken, since one
      // field left behind would make them differ.
      dialog.setControlText(ids[i], text);
      framed[i]->setText(QString::fromUtf8(text));
    }
    EXPECT_EQ(dialog.grab(fields).toImage(), plain.grab(fields).toImage()) << text;
  }
  // A hidden dialog lets its frames' pictures go; shown again, it draws them anew.
  dialog.hide();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Both sides still hold the last text of the loop, so a difference here can come from the hiding
  // and showing alone.
  EXPECT_EQ(dialog.grab(fields).toImage(), plain.grab(fields).toImage()) << "shown again";
}

TEST(TemplateDialog, EnterEscapeAndTheCloseBoxGiveTheirCommands) {
  FakeMessageBox messages;
  struct Case {
    const char* name;
    int focusOn;  // control with the focus, IdNone for none
    Qt::Key key;  // 0: the close box
    int command;
  };
  const Case cases[] = {
      {"Enter in a field presses the default button", tc::minutes, Qt::Key_Return, t::IdOk},
      {"Enter on a push button presses it", t::IdCancel, Qt::Key_Return, t::IdCancel},
      {"keypad Enter too", tc::hours, Qt::Key_Enter, t::IdOk},
      {"Escape cancels", tc::hours, Qt::Key_Escape, t::IdCancel},
      {"the close box cancels", tc::hours, Qt::Key(0), t::IdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // passOn stays false, so the command is recorded and not carried out. That is why the dialog
    // must still be visible at the end.
    RecordingDialog dialog(t::TimeEntryDialog, messages);
    dialog.create();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* focus = dialog.control(c.focusOn);
    focus->setFocus();
    if (c.key == 0) {
      dialog.close();
    } else {
      QTest::keyClick(focus, c.key);
    }
    // Compares the whole list, so a key that gave its command twice fails too.
    EXPECT_EQ(dialog.commands, std::vector<int>{c.command});
    EXPECT_TRUE(dialog.isVisible()) << "a command alone closes nothing";
  }
}

TEST(TemplateDialog, DoModalGivesOkAfterAGoodSaveAndCancelOtherwise) {
  FakeMessageBox messages;
  {
    TimeEntry dialog(messages);
    // Queued before doModal() and run inside its loop, by which time the fields have been loaded.
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(dialog.controlText(tc::hours), "1") << "the load ran before the run";
      dialog.control<QLineEdit>(tc::minutes)->setText(QStringLiteral("59"));
      // Enter in the last field presses the default button, OK, which saves and then ends the
      // loop.
      QTest::keyClick(dialog.control(tc::seconds), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.doModal(), t::IdOk);
    EXPECT_EQ(dialog.minutes, 59u);
  }
  {
    TimeEntry dialog(messages);
    QTimer::singleShot(0, [&] {
      dialog.control<QLineEdit>(tc::minutes)->setText(QStringLiteral("9"));
      QTest::keyClick(dialog.control(tc::minutes), Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.doModal(), t::IdCancel);
    // The field held 9 when Escape was pressed, but the member keeps its 2 because no save ran.
    EXPECT_EQ(dialog.minutes, 2u) << "cancel saves nothing";
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST(TemplateDialog, AFailedSaveShowsItsMessageSelectsTheFieldAndStaysOpen) {
  FakeMessageBox messages;
  struct Case {
    const char* hours;
    const char* minutes;
    std::string message;
    int failing;
    std::uint32_t hoursAfter, minutesAfter;
  };
  // A number out of range is stored before it is refused, while a text that is no number stores
  // nothing. So "60" leaves minutes at 60 and an empty field leaves them at 2. In the last case
  // hours fails at 1000, and minutes keeps 2 because the save never gets to the 5.
  const Case cases[] = {
      {"7", "", std::string(strings::NotANumberMessage), tc::minutes, 7, 2},
      {"7", "60", "0 から 59 までの整数を入力してください。", tc::minutes, 7, 60},
      {"1000", "5", "0 から 999 までの整数を入力してください。", tc::hours, 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    messages.shown.clear();
    TimeEntry dialog(messages);
    bool checked = false;
    QTimer::singleShot(0, [&] {
      dialog.setControlText(tc::hours, c.hours);
      dialog.setControlText(tc::minutes, c.minutes);
      dialog.command(t::IdOk);
      // These checks are EXPECTs for a reason: an ASSERT would leave the lambda before the cancel
      // below, and doModal() would not return.
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
      auto* field = dialog.control<QLineEdit>(c.failing);
      EXPECT_EQ(dialog.focusWidget(), field);
      // The whole text is selected, so that typing replaces the refused value. For the empty field
      // both sides are empty.
      EXPECT_EQ(field->selectedText(), field->text());
      EXPECT_EQ(dialog.hours, c.hoursAfter);
      EXPECT_EQ(dialog.minutes, c.minutesAfter);
      EXPECT_EQ(dialog.seconds, 3u) << "values after the failing one are untouched";
      // Shows after the run that the queued steps took place, as a cancel by itself would give the
      // same result.
      checked = true;
      dialog.command(t::IdCancel);
    });
    EXPECT_EQ(dialog.doModal(), t::IdCancel);
    EXPECT_TRUE(checked);
  }
}

TEST(TemplateDialog, RadioGroupsRunFromAGroupStartToTheNext) {
  FakeMessageBox messages;
  Settings dialog(messages);
  // create() builds and loads the dialog without showing it, and click() works on hidden buttons.
  dialog.create();
  const auto radio = [&](int id) { return dialog.control<QRadioButton>(id); };
  // The loaded indexes are 1 and 2: the second button of the format group and the third of the
  // watched group.
  EXPECT_TRUE(radio(sc::FmtTimeMinutes)->isChecked());
  EXPECT_TRUE(radio(sc::ObsTimeNet)->isChecked());

  radio(sc::ObsTimePhone)->click();
  EXPECT_TRUE(radio(sc::ObsTimePhone)->isChecked());
  EXPECT_FALSE(radio(sc::ObsTimeNet)->isChecked());
  EXPECT_TRUE(radio(sc::FmtTimeMinutes)->isChecked()) << "the other group is left alone";
  radio(sc::ObsTimePhone)->click();
  EXPECT_TRUE(radio(sc::ObsTimePhone)->isChecked()) << "a checked button stays checked";

  // Neither index names a button, one lying below the range and one above it, so the load clears
  // both groups.
  dialog.format = -1;
  dialog.watched = 7;
  dialog.updateData(false);
  for (int id : {sc::FmtTimeSeconds, sc::FmtTimeMinutes, sc::FmtTimeHours, sc::ObsTimeNone,
                 sc::ObsTimePhone, sc::ObsTimeNet})
    EXPECT_FALSE(radio(id)->isChecked()) << id;
  // A group with no button checked saves as -1, so the 7 does not come back.
  dialog.updateData(true);
  EXPECT_EQ(dialog.format, -1);
  EXPECT_EQ(dialog.watched, -1);

  radio(sc::FmtTimeHours)->click();
  radio(sc::ObsTimeNone)->click();
  dialog.updateData(true);
  // Hours is the third button of its group, index 2, and ObsTimeNone the first of its own, index
  // 0.
  EXPECT_EQ(dialog.format, 2);
  EXPECT_EQ(dialog.watched, 0);
}

TEST(TemplateDialog, AControlsTextIsReplacedOnlyWhenItDiffers) {
  FakeMessageBox messages;
  TemplateDialog dialog(t::MonitorWindow, messages);
  auto* field = dialog.control<QLineEdit>(mc::phoneTime);
  int changes = 0;
  // textChanged counts the real replacements: one for the first text, none for the same text
  // again, a second for the new one.
  QObject::connect(field, &QLineEdit::textChanged, [&] { ++changes; });
  dialog.setControlText(mc::phoneTime, "12秒");
  // QLineEdit::setText() drops a selection even when the text is the same, so a selection that
  // survives shows that it was not called.
  field->selectAll();
  dialog.setControlText(mc::phoneTime, "12秒");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(field->selectedText(), QStringLiteral("12秒")) << "a selection survives a refresh";
  dialog.setControlText(mc::phoneTime, "13秒");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(dialog.controlText(mc::phoneTime), "13秒");
}

// Typing and pasting into limited fields: what does not fit is dropped from the insertion.
// A list that holds its columns gives the rest to the last; one that cannot keeps every width
// and scrolls across.
TEST(FitColumns, TheLastTakesTheRestOrTheListScrollsAcross) {
  struct Case {
    int listWidth;
    bool scrolls;
  };
  // 600 pixels hold the three columns with room to spare; 120 do not, so there the list has to
  // scroll.
  for (const Case c : {Case{600, false}, Case{120, true}}) {
    SCOPED_TRACE(c.listWidth);
    QTreeWidget list;
    list.setHeaderLabels({"a", "b", "c"});
    list.resize(c.listWidth, 120);
    // One entry for each column, with the texts it must have room for. The second has two, the
    // longer one first, and the check below measures the first.
    const std::vector<QStringList> widest{{"2026/12/01"}, {"999時間 59分 59秒", "x"}, {"9円"}};
    fitColumns(list, widest);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QFontMetrics metrics(list.font());
    QHeaderView& header = *list.header();
    for (int column = 0; column < 3; ++column) {
      // Strictly greater, as the cell needs some room around its text.
      EXPECT_GT(header.sectionSize(column),
                metrics.horizontalAdvance(widest[static_cast<std::size_t>(column)].front()));
    }
    // The right edge of the last column reaches the edge of the view or goes past it, so no gap is
    // left at the right in either case.
    EXPECT_GE(header.sectionViewportPosition(2) + header.sectionSize(2), list.viewport()->width());
    EXPECT_EQ(list.horizontalScrollBar()->isVisible(), c.scrolls);
  }
}

TEST(FieldValidator, LimitsTypingAndPastingToTheField) {
  FakeMessageBox messages;
  struct Case {
    const char* name;
    const t::DialogTemplate* dialog;
    int id;
    QString before;
    QString inserted;
    QString after;
  };
  // The password field holds 8 bytes, not 8 characters. Five double-byte characters would take 10,
  // so four stay; "abcdefg" takes 7, and one more double-byte character would make 9, so it is
  // dropped whole. A null `after`, as in the last case, means that the exact result depends on the
  // font.
  const Case cases[] = {
      {"8 bytes of ASCII",
       &t::PasswordDialog,
       PasswordControl::entry,
       {},
       QStringLiteral("abcdefghij"),
       QStringLiteral("abcdefgh")},
      {"double-byte characters count two",
       &t::PasswordDialog,
       PasswordControl::entry,
       {},
       QStringLiteral("あいうえお"),
       QStringLiteral("あいうえ")},
      {"a double-byte one that would make 9 is dropped", &t::PasswordDialog, PasswordControl::entry,
       QStringLiteral("abcdefg"), QStringLiteral("あ"), QStringLiteral("abcdefg")},
      {"half-width katakana count one",
       &t::PasswordDialog,
       PasswordControl::entry,
       {},
       QStringLiteral("ｱｲｳｴｵｶｷｸｹ"),
       QStringLiteral("ｱｲｳｴｵｶｷｸ")},
      {"digits only",
       &t::TimeEntryDialog,
       tc::minutes,
       {},
       QStringLiteral("4x"),
       QStringLiteral("4")},
      {"the hours field holds 999",
       &t::TimeEntryDialog,
       tc::hours,
       {},
       QStringLiteral("999"),
       QStringLiteral("999")},
      {"the limit field holds 3599999",
       &t::SettingsDialog,
       sc::HangUpTime,
       {},
       QStringLiteral("3599999"),
       QStringLiteral("3599999")},
      {"a field that does not scroll stops at its width",
       &t::TimeEntryDialog,
       tc::minutes,
       {},
       QStringLiteral("1234567890"),
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateDialog dialog(*c.dialog, messages);
    std::string none;
    auto* field = dialog.control<QLineEdit>(c.id);
    ASSERT_NE(field, nullptr);
    // The plain TemplateDialog used here has no exchange of its own to set the limit of 8 bytes,
    // so the test makes the call itself.
    if (c.id == PasswordControl::entry) {
      // What the load of a text with a limit does.
      DataExchange load(dialog, false);
      load.text(PasswordControl::entry, none, 8);
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // QLineEdit does not validate what setText() puts in, so the starting text is there as given.
    // insert() does go through the validator, as typing and pasting do.
    field->setText(c.before);
    field->end(false);
    field->insert(c.inserted);
    // How many digits fit the width depends on the font, so the test asks for no exact number:
    // some digits stay, fewer than were inserted, and they are the first ones.
    if (c.after.isNull()) {
      EXPECT_LT(field->text().size(), c.inserted.size());
      EXPECT_FALSE(field->text().isEmpty());
      EXPECT_TRUE(c.inserted.startsWith(field->text()));
    } else {
      EXPECT_EQ(field->text(), c.after);
    }
  }
}

}  // namespace
}  // namespace varnel
