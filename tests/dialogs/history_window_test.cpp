// The history window on real widgets, offscreen, over a month of calls in memory.
#include "dialogs/history_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "framework/fake_clock.h"
#include "framework/fake_message_box.h"
#include "history/history_fixture.h"
#include "history/memory_history_store.h"
#include "store/fake_profile.h"

namespace varnel {
namespace {

// An index with no row gives an empty list, which makes a comparison of whole rows fail cleanly;
// taking one cell with [] needs the row to exist.
QStringList row(QTreeWidget* list, int index) {
  QStringList out;
  const QTreeWidgetItem* item = list->topLevelItem(index);
  for (int c = 0; item && c < item->columnCount(); ++c) out << item->text(c);
  return out;
}

class HistoryWindowTest : public testing::Test {
 protected:
  // The window member is already built when this body runs. That works because it reads the store,
  // the state and the clock when it is opened.
  HistoryWindowTest() {
    // Tokyo time by its rule alone, without the machine's zone files.
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    clock.date = fixture::Today;
    // The number of calls in the running period only; the fixture's one call of November is not in
    // it.
    calls = fixture::fillMonth(store);
    state.FmtTime = TimeFormat::seconds;
    state.period = {1, 20270101};
    state.meter.ObsTime = WatchTarget::phone;
    state.meter.HangUpTime = 36000;
    state.meter.TotalTimeP = 33480;
    state.meter.TotalTimeI = 29000;
  }

  test::FakeClock clock;
  MemoryHistoryStore store;
  MonitorState state;
  FakeProfile profile;
  FakeMessageBox messages;
  // Declared after the objects it is given, so that they are built before it and outlive it.
  HistoryWindow window{{store, state, clock, profile, messages}, nullptr};
  int calls = 0;
};

// The running period's totals come from the meter in `state`, not from a sum over the stored
// calls, which is why changing TotalTimeP alone moves its row.
TEST_F(HistoryWindowTest, PeriodsNewestFirstWithTheRunningOneFromTheLiveTotals) {
  window.open();
  QTreeWidget* periods = window.periodList();
  ASSERT_EQ(periods->topLevelItemCount(), 3);
  EXPECT_EQ(row(periods, 0),
            (QStringList{"2026/12/01〜(集計中)", "33480秒", "29000秒", "電話 36000秒", "●", ""}));
  EXPECT_EQ(row(periods, 1),
            (QStringList{"2026/11/01〜2026/11/30", "36000秒", "30120秒", "電話 36000秒", "●", ""}));
  EXPECT_EQ(row(periods, 2).mid(0, 5),
            (QStringList{"2026/10/01〜2026/10/31", "32400秒", "28800秒", "電話 36000秒", ""}));
  // A session that closes moves the live total; the row follows at the next tick.
  state.meter.TotalTimeP = 34000;
  window.showLiveTotals();
  EXPECT_EQ(row(periods, 0)[1], "34000秒");
}

// Opening selects the running period. Its chart has 24 days, December 1 to 24, and counts rounded
// time: the first call lasted 625 s and is drawn as 720 s, four units of 180 s.
TEST_F(HistoryWindowTest, TheChosenPeriodsCallsAndDays) {
  window.open();
  QTreeWidget* list = window.callList();
  ASSERT_EQ(list->topLevelItemCount(), calls);
  // Oldest first: the phone session of December 1 at 20:00, then its net session.
  EXPECT_EQ(row(list, 0), (QStringList{"2026/12/01", "20:00:00", "電話 625秒", "720秒",
                                       "プロバイダA", "通常", ""}));
  EXPECT_EQ(row(list, 1)[1], "20:00:15");
  EXPECT_EQ(row(list, calls - 1)[5], "上限で切断");
  // Every day from the period's start to today, the days without a call empty.
  const std::vector<DayUsage>& days = window.chart()->days();
  ASSERT_EQ(days.size(), 24u);
  EXPECT_EQ(days[0].phone, 720u);
  EXPECT_EQ(days[5].phone, 0u);
  EXPECT_EQ(days.back().day, 20261224u);

  // Choosing another period refills both the call list and the chart: November has one call but
  // all of its 30 days.
  window.periodList()->setCurrentItem(window.periodList()->topLevelItem(1));
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(window.chart()->days().size(), 30u);
  window.periodList()->setCurrentItem(window.periodList()->topLevelItem(2));
  EXPECT_EQ(list->topLevelItemCount(), 0);
}

// Compares the chart with a blank one of the same size, so that whatever both draw cancels out and
// only the data's pixels are counted.
TEST_F(HistoryWindowTest, TheChartDrawsBarsAndTheLine) {
  window.open();
  const QImage empty = [&] {
    UsageChart blank(nullptr);
    blank.resize(window.chart()->size());
    return blank.grab().toImage();
  }();
  const QImage drawn = window.chart()->grab().toImage();
  ASSERT_FALSE(drawn.isNull());
  // The loop reads both images at the same coordinates, so their sizes must agree.
  ASSERT_EQ(drawn.size(), empty.size());
  int differ = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) differ += drawn.pixel(x, y) != empty.pixel(x, y);
  }
  // Bars for 20 days and a line across: far more than the legend alone.
  EXPECT_GT(differ, drawn.width() * 4);
}

TEST_F(HistoryWindowTest, NewCallsAppearAndTheCostShowsWhereAPriceIsSet) {
  // Set before the window opens. At 10 yen a unit, the first call's four units cost 40 yen.
  profile.ints["Settings/PricePerUnitP"] = 10;
  window.open();
  EXPECT_EQ(row(window.callList(), 0)[6], "40円");  // 720 s at 180 s a unit
  // Starting 23 days after Dec1Jst makes this the latest call, so it must appear last, at index
  // `calls`.
  store.addSession({LineKind::phone, fixture::Dec1Jst + 23 * 24 * fixture::HourMs, 0, 61, 180, 180,
                    "プロバイダB", LineSource::pppd, SessionEnd::exit},
                   20261201);
  window.reread();
  ASSERT_EQ(window.callList()->topLevelItemCount(), calls + 1);
  EXPECT_EQ(row(window.callList(), calls)[4], "プロバイダB");
  EXPECT_EQ(row(window.callList(), calls)[5], "終了時");
}

TEST_F(HistoryWindowTest, CsvOfTheChosenPeriod) {
  window.open();
  QTemporaryDir dir;
  const QString path = dir.filePath("calls.csv");
  ASSERT_TRUE(window.saveCsv(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The UTF-8 byte order mark. The line count below is one for the header and one for each call.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(bytes.count("\r\n"), calls + 1);
  // The end is the start plus the 625 s of real length, 20:00:00 to 20:10:25; the rounded 720 s
  // has its own column. The +09:00 follows from the zone set in the fixture.
  EXPECT_TRUE(bytes.contains("電話,2026-12-01T20:00:00+09:00,2026-12-01T20:10:25+09:00,625,720,"));

  // A folder that does not exist makes saving fail with one message. As the list is never cleared,
  // a count of one also shows that the first save reported nothing.
  EXPECT_FALSE(window.saveCsv(dir.filePath("no/such/folder/calls.csv")));
  EXPECT_EQ(messages.shown.size(), 1u);
}

// The chosen period's calls, or every period's oldest first, whichever period is chosen.
TEST_F(HistoryWindowTest, CsvOfEveryPeriodOrOfTheChosenOne) {
  window.open();
  window.periodList()->setCurrentItem(window.periodList()->topLevelItem(1));
  QTemporaryDir dir;
  // Saves over the same file each time and gives its lines. The first three bytes, the byte order
  // mark, are cut off so that the header compares as plain text, and the empty part after the last
  // line break is dropped.
  const auto rows = [&](HistoryWindow::CsvCalls which) {
    const QString path = dir.filePath("calls.csv");
    EXPECT_TRUE(window.saveCsv(path, which));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
  };
  const QString november = "電話,2026-11-11T00:00:00+09:00,";
  const QStringList chosen = rows(HistoryWindow::CsvCalls::chosenPeriod);
  ASSERT_EQ(chosen.size(), 2);
  EXPECT_TRUE(chosen[1].startsWith(november)) << chosen[1].toStdString();

  const QStringList every = rows(HistoryWindow::CsvCalls::everyPeriod);
  // The header, the one call of November and the running period's calls.
  ASSERT_EQ(every.size(), calls + 2);
  EXPECT_EQ(every[0], chosen[0]);
  EXPECT_TRUE(every[1].startsWith(november)) << every[1].toStdString();
  EXPECT_TRUE(every[2].startsWith("電話,2026-12-01T20:00:00+09:00,")) << every[2].toStdString();
  EXPECT_TRUE(every.last().startsWith("ネット,2026-12-23T21:00:15+09:00,"))
      << every.last().toStdString();
  // The window goes on showing the chosen period's calls.
  EXPECT_EQ(window.callList()->topLevelItemCount(), 1);
}

}  // namespace
}  // namespace varnel
