// The window 利用履歴 on the dialog builder: the periods, newest first; the selected period's
// calls; a chart of its days; and its calls saved as CSV. Non-modal. It reads the history only
// when it is opened, a period is chosen or a call has ended, and only what it shows.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "framework/clock.h"
#include "framework/template_dialog.h"
#include "history/history_store.h"
#include "history/record_rules.h"
#include "history/unit_prices.h"
#include "monitor/monitor_state.h"
#include "store/profile.h"

class QTreeWidget;

namespace varnel {

// The local zone's offset from UTC at a moment, as the C library knows it.
int localUtcOffset(std::int64_t utcSeconds);

// Phone and net time per day as bars, and the watched total to date as a line against the
// limit, in the window's palette.
class UsageChart final : public QWidget {
 public:
  explicit UsageChart(QWidget* parent);
  void setDays(std::vector<DayUsage> days, std::uint32_t limit, std::uint32_t watched);
  const std::vector<DayUsage>& days() const { return days_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<DayUsage> days_;
  std::uint32_t limit_ = 0;
  std::uint32_t watched_ = 0;
};

class HistoryWindow final : public TemplateDialog {
 public:
  struct Parts {
    HistoryStore& store;
    const MonitorState& state;
    Clock& clock;
    Profile& profile;
    MessageBox& messages;
  };

  HistoryWindow(Parts parts, QWidget* owner);

  // Shows the window, read afresh, above the others.
  void open();
  // A call ended or a period closed: read again what is shown, keeping the choice.
  void reread();
  // The running period's row from the live totals, at each tick while shown.
  void showLiveTotals();
  void command(int id) override;

  enum class CsvCalls { chosenPeriod, everyPeriod };
  // Writes the calls of the chosen period, or of every period oldest first; false, with a
  // message, when the file cannot be written.
  bool saveCsv(const QString& path, CsvCalls calls = CsvCalls::chosenPeriod);

  QTreeWidget* periodList() const;
  QTreeWidget* callList() const;
  UsageChart* chart() const { return chart_; }

 private:
  void fillPeriods(int keepRow);
  void showPeriod(int row);
  PeriodRow withLiveTotals(PeriodRow period) const;

  Parts p_;
  UsageChart* chart_ = nullptr;
  std::vector<PeriodRow> periods_;
  std::vector<SessionRecord> calls_;
  UnitPrices prices_;
};

}  // namespace varnel
