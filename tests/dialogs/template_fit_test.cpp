// Every field of every template shows the longest text it can hold in full, and every radio
// button its whole circle, in the font the builder actually gets. CTest runs these once for
// each scale factor (QT_SCALE_FACTOR 1, 1.5 and 2), where text advances come out fractional.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <string>
#include <vector>

#include "accounting/display_texts.h"
#include "accounting/types.h"
#include "base/qt_text.h"
#include "dialogs/settings_exchange.h"
#include "framework/fake_message_box.h"
#include "framework/template_dialog.h"
#include "resources/strings.h"

namespace varnel {
namespace {

namespace t = templates;
namespace mc = MonitorControl;
namespace sc = SettingsControl;
namespace tc = TimeEntryControl;

// QLineEdit keeps this many pixels free on each side of its text, inside its text margins.
constexpr int QLineEditHorizontalMargin = 2;

// Where a field draws its text, as QLineEdit lays it out: inside the frame, less the text
// margins and its own margin.
QRect textRoom(const QLineEdit& field) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.rect();
  option.lineWidth = field.hasFrame()
                         ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                         : 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = field.style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, &field)
                             .marginsRemoved(field.textMargins());
  return contents.adjusted(QLineEditHorizontalMargin, 0, -QLineEditHorizontalMargin, 0);
}

std::vector<QString> durations() {
  std::vector<QString> texts;
  for (std::uint32_t format = 0; format < 3; ++format) {
    std::string text;
    formatDuration(format, MaxSeconds, text);
    texts.push_back(toQString(text));
  }
  return texts;
}

std::vector<QString> statusWords() {
  std::vector<QString> texts;
  for (std::string_view word :
       {strings::NotConnected, strings::InCall, strings::Connected, strings::NoLine}) {
    texts.push_back(toQString(word));
  }
  for (std::uint32_t target = 0; target < 3; ++target) {
    std::string label;
    formatWatchTarget(target, label);
    texts.push_back(toQString(label));
  }
  return texts;
}

TEST(TemplateFit, RunsAtTheScaleFactorItIsMeantFor) {
  const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR");
  ASSERT_FALSE(factor.isEmpty()) << "CTest sets QT_SCALE_FACTOR for each run";
  EXPECT_DOUBLE_EQ(QApplication::primaryScreen()->devicePixelRatio(), factor.toDouble());
}

// The longest text each field can be given: the largest numbers of the dialogs' ranges, the
// monitor's durations of the largest total in every format and its words, a whole password.
TEST(TemplateFit, EveryFieldShowsTheLongestTextItHoldsInFull) {
  const QString maxSeconds = QString::number(MaxSeconds);
  const QString password = QStringLiteral("password");  // replaced by its masks below
  ASSERT_EQ(static_cast<std::size_t>(password.size()), PasswordMaxBytes);
  struct Case {
    const t::DialogTemplate* dialog;
    int id;
    std::vector<QString> texts;
  };
  const Case cases[] = {
      {&t::MonitorWindow, mc::phoneStatus, statusWords()},
      {&t::MonitorWindow, mc::netStatus, statusWords()},
      {&t::MonitorWindow, mc::watchTarget, statusWords()},
      {&t::MonitorWindow, mc::phoneTime, durations()},
      {&t::MonitorWindow, mc::netTime, durations()},
      {&t::MonitorWindow, mc::limitTime, durations()},
      {&t::SettingsDialog, sc::ResetDay, {QString::number(ResetDayMax)}},
      {&t::SettingsDialog, sc::AdvTimeP, {maxSeconds}},
      {&t::SettingsDialog, sc::AdvTimeI, {maxSeconds}},
      {&t::SettingsDialog, sc::TotalTimeP, {maxSeconds}},
      {&t::SettingsDialog, sc::TotalTimeI, {maxSeconds}},
      {&t::SettingsDialog, sc::HangUpTime, {maxSeconds}},
      {&t::SettingsDialog, sc::Password, {password}},
      {&t::PasswordDialog, PasswordControl::entry, {password}},
      {&t::TimeEntryDialog, tc::hours, {QString::number(HoursMax)}},
      {&t::TimeEntryDialog, tc::minutes, {QStringLiteral("59")}},
      {&t::TimeEntryDialog, tc::seconds, {QStringLiteral("59")}},
  };
  FakeMessageBox messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "template " << c.dialog->id << ", control " << c.id);
    TemplateDialog dialog(*c.dialog, messages);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* field = dialog.control<QLineEdit>(c.id);
    ASSERT_NE(field, nullptr);
    const QRect room = textRoom(*field);
    const QFontMetricsF metrics(field->font());
    EXPECT_GE(room.height(), metrics.height()) << "the text's height";
    for (QString text : c.texts) {
      if (field->echoMode() == QLineEdit::Password) {
        const QChar mask(
            field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
        text = QString(text.size(), mask);
      }
      // QLineEdit scrolls unless the text, rounded to pixels, and the cursor's column after it
      // fit; right-aligned it keeps one column more.
      EXPECT_LE(qRound(metrics.horizontalAdvance(text)) + 2, room.width())
          << text.toStdString() << " in " << room.width() << " pixels";
    }
    // The builder's own limit on typing agrees: the whole text can be typed.
    if (!field->isReadOnly() && field->echoMode() == QLineEdit::Normal) {
      field->clear();
      field->insert(c.texts.front());
      EXPECT_EQ(field->text(), c.texts.front());
    }
  }
}

TEST(TemplateFit, EveryRadioButtonShowsItsWholeCircle) {
  FakeMessageBox messages;
  TemplateDialog dialog(t::SettingsDialog, messages);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const auto buttons = dialog.findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 6);
  for (QRadioButton* button : buttons) {
    SCOPED_TRACE(button->text().toStdString());
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    const QRect circle =
        button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    EXPECT_TRUE(button->rect().contains(circle))
        << "circle " << circle.top() << ".." << circle.bottom() << " in a row of "
        << button->height();
  }
  // Grown or not, the rows stay apart.
  for (qsizetype i = 1; i < buttons.size(); ++i) {
    if (buttons[i]->x() != buttons[i - 1]->x()) continue;
    EXPECT_FALSE(buttons[i]->geometry().intersects(buttons[i - 1]->geometry()));
  }
}

}  // namespace
}  // namespace varnel
