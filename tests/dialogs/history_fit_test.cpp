// The history window's list columns hold their headers and the widest values they can show,
// with an empty history as with a full one, in the font the builder actually gets. CTest runs
// these once for each scale factor (QT_SCALE_FACTOR 1 and 2).
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "accounting/display_texts.h"
#include "dialogs/history_window.h"
#include "framework/fake_clock.h"
#include "framework/fake_message_box.h"
#include "history/history_fixture.h"
#include "history/memory_history_store.h"
#include "store/fake_profile.h"

namespace varnel {
namespace {

QString qt(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The largest total in every time format, alone and after a kind.
std::vector<QString> durations(bool withKind) {
  std::vector<QString> texts;
  for (std::uint32_t format = 0; format < 3; ++format) {
    std::string text;
    formatDuration(format, MaxSeconds, text);
    if (!withKind) {
      texts.push_back(qt(text));
      continue;
    }
    texts.push_back(QStringLiteral("電話 ") + qt(text));
    texts.push_back(QStringLiteral("ネット ") + qt(text));
  }
  return texts;
}

class HistoryFit : public testing::Test {
 protected:
  HistoryFit() {
    clock.date = fixture::Today;
    state.period = {1, 20270101};
  }

  // Whether a text is drawn whole in a column: the section less the margins the style keeps
  // around an item's text (and a header's label) holds the text's advance.
  static void expectFits(QTreeWidget& list, int column, const QString& text, bool header) {
    QStyle& style = *list.style();
    const int margin =
        header ? 2 * style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, &list)
               : 2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const int room = list.header()->sectionSize(column) - margin;
    EXPECT_LE(QFontMetricsF(list.font()).horizontalAdvance(text), room)
        << text.toStdString() << " in column " << column << ", margin " << margin;
  }

  void expectEveryColumnFits() {
    const std::vector<QString> noKind = durations(false);
    const std::vector<QString> withKind = durations(true);
    struct Case {
      QTreeWidget* list;
      int column;
      std::vector<QString> texts;
    };
    QTreeWidget* periods = window.periodList();
    QTreeWidget* calls = window.callList();
    const Case cases[] = {
        {periods, 0, {"2026/12/01〜2026/12/31", "2026/12/01〜(集計中)"}},
        {periods, 1, noKind},
        {periods, 2, noKind},
        {periods, 3, withKind},
        {periods, 4, {"●"}},
        {periods, 5, {"9,999,999円"}},
        {calls, 0, {"2026/12/31"}},
        {calls, 1, {"23:59:59"}},
        {calls, 2, withKind},
        {calls, 3, noKind},
        {calls, 5, {"通常", "1回の上限で切断", "シグナルで終了", "無通信で切断"}},
        {calls, 6, {"9,999,999円"}},
    };
    for (const Case& c : cases) {
      expectFits(*c.list, c.column, c.list->headerItem()->text(c.column), true);
      for (const QString& text : c.texts) expectFits(*c.list, c.column, text, false);
    }
    for (QTreeWidget* list : {periods, calls}) {
      // What the columns leave of the list goes to the last one; no scroll bar across.
      const QHeaderView& header = *list->header();
      const int last = header.count() - 1;
      EXPECT_GE(header.sectionViewportPosition(last) + header.sectionSize(last),
                list->viewport()->width());
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    }
  }

  std::vector<int> widths(QTreeWidget* list) {
    std::vector<int> out;
    for (int c = 0; c < list->header()->count(); ++c) out.push_back(list->header()->sectionSize(c));
    return out;
  }

  test::FakeClock clock;
  MemoryHistoryStore store;
  MonitorState state;
  FakeProfile profile;
  FakeMessageBox messages;
  HistoryWindow window{{store, state, clock, profile, messages}, nullptr};
};

TEST_F(HistoryFit, AnEmptyHistoryShowsWholeHeadersAndRoomForTheWidestValues) {
  window.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  expectEveryColumnFits();
}

TEST_F(HistoryFit, ColumnsStayPutAsRowsArrive) {
  window.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::vector<int> periods = widths(window.periodList());
  const std::vector<int> calls = widths(window.callList());
  fixture::fillMonth(store);
  window.reread();
  ASSERT_GT(window.callList()->topLevelItemCount(), 0);
  EXPECT_EQ(widths(window.periodList()), periods);
  EXPECT_EQ(widths(window.callList()), calls);
  expectEveryColumnFits();
}

}  // namespace
}  // namespace varnel
