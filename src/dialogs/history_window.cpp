/*
 * Shows the stored periods, the calls of the chosen one and a chart of its daily use, and writes
 * calls to a CSV file. open builds the controls once and refills the lists each time; fillPeriods
 * reads the periods, and showPeriod loads one period's calls into calls_, on which the period's
 * cost, the chart and the CSV of the chosen period all draw. The running period comes first and
 * takes its totals from the live meter. Row numbers of the period list are indexes into periods_,
 * so the two have to be filled together.
 */
#include "dialogs/history_window.h"

#include <time.h>

#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <optional>

#include "base/qt_text.h"
#include "base/text.h"
#include "history/csv_export.h"
#include "history/history_texts.h"
#include "resources/strings.h"
#include "resources/templates.h"

namespace varnel {

namespace {

namespace id = HistoryControl;

// No price at all gives nullopt, which is not the same as a cost of 0. Each call is charged by
// itself, with the rounded time and the unit recorded for it, before the sum is taken.
std::optional<std::uint64_t> costOf(const UnitPrices& prices,
                                    const std::vector<SessionRecord>& calls) {
  if (!prices.any()) return std::nullopt;
  std::uint64_t yen = 0;
  for (const SessionRecord& s : calls) yen += costYen(s.rounded, s.unit, prices.of(s.kind));
  return yen;
}

std::vector<QStringList> toQt(const std::vector<std::vector<std::string>>& columns) {
  std::vector<QStringList> out;
  for (const std::vector<std::string>& texts : columns) {
    QStringList& column = out.emplace_back();
    for (const std::string& text : texts) column << toQString(text);
  }
  return out;
}

// Fills the columns from the left in the order given, so a caller has to list the texts in the
// order of the headers.
void setRow(QTreeWidgetItem& item, std::initializer_list<const std::string*> texts) {
  int column = 0;
  for (const std::string* t : texts) item.setText(column++, toQString(*t));
}

}  // namespace

// The offset in force at the given moment, not the present one, so a call made in summer time
// keeps its own. Seconds east of UTC are positive: UTC+9 gives 32400.
int localUtcOffset(std::int64_t utcSeconds) {
  const auto t = static_cast<time_t>(utcSeconds);
  tm local{};
  localtime_r(&t, &local);
  return static_cast<int>(local.tm_gmtoff);
}

UsageChart::UsageChart(QWidget* parent) : QWidget(parent) {}

// The values are kept because the drawing happens later: update() only asks Qt for a paintEvent.
void UsageChart::setDays(std::vector<DayUsage> days, std::uint32_t limit, std::uint32_t watched) {
  days_ = std::move(days);
  limit_ = limit;
  watched_ = watched;
  update();
}

void UsageChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Base));
  const QColor phone = colours.color(QPalette::Highlight);
  const QColor net = colours.color(QPalette::Dark);
  const QColor text = colours.color(QPalette::Text);
  const QFontMetrics metrics(font());
  const int line = metrics.height();

  // The legend along the top.
  int x = 6;
  // Each entry moves `x` past its mark, its label and a gap, so the order of the calls is the
  // order on screen.
  const auto legend = [&](const QColor& colour, std::string_view label, bool asLine) {
    if (asLine) {
      painter.setPen(QPen(colour, 2));
      painter.drawLine(x, line / 2 + 2, x + 12, line / 2 + 2);
    } else {
      painter.fillRect(x, 3, 12, line - 4, colour);
    }
    painter.setPen(text);
    const QString s = toQString(label);
    painter.drawText(x + 16, 1, metrics.horizontalAdvance(s) + 2, line, Qt::AlignVCenter, s);
    x += 16 + metrics.horizontalAdvance(s) + 12;
  };
  legend(phone, strings::WatchPhone, false);
  legend(net, strings::WatchNet, false);
  const bool watching = watched_ == WatchTarget::phone || watched_ == WatchTarget::net;
  if (watching) legend(text, strings::history::ChartToDate, true);

  // Leaves a text line above for the legend and one below for the day labels. In a widget too
  // small for both, only the legend is drawn.
  const QRect plot(6, line + 6, width() - 12, height() - 2 * line - 12);
  if (days_.empty() || plot.width() <= 0 || plot.height() <= 0) return;
  std::uint32_t tallest = 1;
  // Phone and net share one scale so that their bars compare; starting at 1 keeps days without use
  // from a division by zero.
  for (const DayUsage& d : days_) tallest = std::max({tallest, d.phone, d.net});
  const double barScale = plot.height() / static_cast<double>(tallest);
  const double slot = plot.width() / static_cast<double>(days_.size());
  // Two bars and a small gap per day: 31 days on 620 pixels give slots of 20 and bars of 9. Very
  // narrow slots still get bars one pixel wide.
  const int bar = std::max(1, static_cast<int>(slot / 2 - 1));

  painter.setPen(colours.color(QPalette::Mid));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  for (std::size_t i = 0; i < days_.size(); ++i) {
    const DayUsage& d = days_[i];
    const int left = plot.left() + static_cast<int>(static_cast<double>(i) * slot);
    const int ph = static_cast<int>(d.phone * barScale);
    const int nh = static_cast<int>(d.net * barScale);
    painter.fillRect(left + 1, plot.bottom() - ph, bar, ph, phone);
    painter.fillRect(left + 1 + bar, plot.bottom() - nh, bar, nh, net);
    // The day of the month under every fifth day and the first.
    const std::uint32_t day = d.day % 100;
    if (i == 0 || day % 5 == 0) {
      painter.setPen(text);
      const QString label = QString::number(day) + toQString(strings::dialog::Day);
      painter.drawText(left, plot.bottom() + 2, metrics.horizontalAdvance(label) + 2, line,
                       Qt::AlignLeft | Qt::AlignTop, label);
    }
  }
  if (!watching) return;
  // The watched total to date against the limit: the limit is the top of the plot.
  const std::uint32_t top = std::max({limit_, days_.back().watchedToDate, 1u});
  // A total above the limit becomes the top instead, so the line stays inside the plot: a limit of
  // 36000 with 40000 used puts the dashed line at nine tenths of the height. This scale is
  // separate from that of the bars.
  const double lineScale = plot.height() / static_cast<double>(top);
  painter.setPen(QPen(text, 2));
  QPointF previous(plot.left(), plot.bottom());
  for (std::size_t i = 0; i < days_.size(); ++i) {
    // The point stands at the right edge of the day's slot, as the total is that at the day's end;
    // the line starts from zero at the left edge.
    const QPointF point(plot.left() + static_cast<double>(i + 1) * slot,
                        plot.bottom() - days_[i].watchedToDate * lineScale);
    painter.drawLine(previous, point);
    previous = point;
  }
  if (limit_ != 0) {
    const int y = plot.bottom() - static_cast<int>(limit_ * lineScale);
    painter.setPen(QPen(text, 1, Qt::DashLine));
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.drawText(plot.right() - 60, y, 60, line, Qt::AlignRight | Qt::AlignTop,
                     toQString(strings::history::ChartLimit));
  }
}

HistoryWindow::HistoryWindow(Parts parts, QWidget* owner)
    : TemplateDialog(templates::HistoryWindow, parts.messages, owner, Building::whenFirstUsed),
      p_(parts) {}

QTreeWidget* HistoryWindow::periodList() const {
  return control<QTreeWidget>(id::periods);
}
QTreeWidget* HistoryWindow::callList() const {
  return control<QTreeWidget>(id::calls);
}

void HistoryWindow::open() {
  // Done once, as the controls outlive a closing of the window; connecting again at each opening
  // would run showPeriod several times per selection.
  if (!built()) {
    create();
    auto* area = control(id::chart);
    chart_ = new UsageChart(area);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(chart_);
    connect(periodList(), &QTreeWidget::currentItemChanged, this,
            [this] { showPeriod(periodList()->indexOfTopLevelItem(periodList()->currentItem())); });
    // Wide enough for any row from the start: an empty history shows whole headers, and rows
    // that arrive do not move the columns.
    fitColumns(*periodList(), toQt(widestPeriodTexts()));
    fitColumns(*callList(), toQt(widestCallTexts()));
  }
  // Has to come before fillPeriods, whose cost texts use the prices. Reading them at each opening
  // picks up changes made since the last one.
  prices_ = loadUnitPrices(p_.profile);
  fillPeriods(0);
  show();
  raise();
  activateWindow();
}

void HistoryWindow::reread() {
  if (!built() || !isVisible()) return;
  // With no current item the index is -1, which becomes the first row.
  const int row = std::max(0, periodList()->indexOfTopLevelItem(periodList()->currentItem()));
  fillPeriods(row);
}

// Works on a copy, so periods_ keeps what the store gave. A period that has ended keeps its stored
// totals and limit.
PeriodRow HistoryWindow::withLiveTotals(PeriodRow period) const {
  if (!period.running()) return period;
  const UsageMeter& m = p_.state.meter;
  period.totalP = m.TotalTimeP;
  period.totalI = m.TotalTimeI;
  period.limit = m.HangUpTime;
  period.watched = m.ObsTime;
  return period;
}

void HistoryWindow::showLiveTotals() {
  if (!built() || !isVisible() || periods_.empty() || !periods_.front().running()) return;
  QTreeWidgetItem* item = periodList()->topLevelItem(0);
  const bool chosen = periodList()->currentItem() == item;
  // calls_ belongs to the chosen period, so the running period's cost can be worked out only while
  // its row is the chosen one.
  const PeriodTexts t = periodTexts(withLiveTotals(periods_.front()), p_.state.FmtTime,
                                    chosen ? costOf(prices_, calls_) : std::nullopt);
  setRow(*item, {&t.dates, &t.phone, &t.net, &t.limit, &t.cut, &t.cost});
}

void HistoryWindow::fillPeriods(int keepRow) {
  periods_ = p_.store.periods();
  if (periods_.empty() || !periods_.front().running()) {
    // Nothing written yet in this period: it is shown all the same, from the live totals.
    PeriodRow running;
    running.start = runningPeriodStart(p_.state.period, p_.clock.today());
    periods_.insert(periods_.begin(), running);
  }
  QTreeWidget* list = periodList();
  // Clearing and refilling would otherwise change the current item and run showPeriod on a
  // half-filled list. As the selection below is silent too, showPeriod is called directly at the
  // end.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const PeriodRow& p : periods_) {
    const PeriodTexts t = periodTexts(withLiveTotals(p), p_.state.FmtTime, std::nullopt);
    auto* item = new QTreeWidgetItem(list);
    setRow(*item, {&t.dates, &t.phone, &t.net, &t.limit, &t.cut, &t.cost});
  }
  // The list may be shorter than when the row was chosen. It is never empty here, since the
  // running period is always in it.
  const int row = std::min(keepRow, list->topLevelItemCount() - 1);
  list->setCurrentItem(list->topLevelItem(row));
  showPeriod(row);
}

void HistoryWindow::showPeriod(int row) {
  // Row -1, sent when the list has no current item, ends here.
  if (row < 0 || static_cast<std::size_t>(row) >= periods_.size()) return;
  const PeriodRow period = withLiveTotals(periods_[static_cast<std::size_t>(row)]);
  // Id 0 marks a period the store does not hold yet, so there are no calls to ask for.
  calls_ = period.id != 0 ? p_.store.sessions(period.id) : std::vector<SessionRecord>{};

  QTreeWidget* list = callList();
  list->clear();
  for (const SessionRecord& s : calls_) {
    // Decided for each call by its kind: with a price for only one kind, calls of the other show
    // no cost.
    const std::optional<std::uint64_t> cost =
        prices_.of(s.kind) != 0 ? std::optional(costYen(s.rounded, s.unit, prices_.of(s.kind)))
                                : std::nullopt;
    const CallTexts t = callTexts(s, p_.state.FmtTime, localUtcOffset(s.startUtcMs / 1000), cost);
    auto* item = new QTreeWidgetItem(list);
    setRow(*item, {&t.date, &t.start, &t.duration, &t.rounded, &t.connection, &t.ended, &t.cost});
  }
  // fillPeriods leaves the cost out because it needs the calls, so the row is written again now
  // that they are loaded.
  if (QTreeWidgetItem* item = periodList()->topLevelItem(row)) {
    const PeriodTexts t = periodTexts(period, p_.state.FmtTime, costOf(prices_, calls_));
    setRow(*item, {&t.dates, &t.phone, &t.net, &t.limit, &t.cut, &t.cost});
  }
  // The running period has no end yet, so its chart goes up to today.
  const DateKey last = period.running() ? dateKey(p_.clock.today()) : period.end;
  chart_->setDays(usageByDay(calls_, period.start, last, period.watched, &localUtcOffset),
                  period.limit, period.watched);
}

bool HistoryWindow::saveCsv(const QString& path, CsvCalls calls) {
  std::vector<SessionRecord> every;
  // periods_ begins with the running period; walking it backwards puts that period's calls last in
  // the file.
  if (calls == CsvCalls::everyPeriod) {
    // Read here alone: the window holds only the chosen period's calls.
    for (auto p = periods_.rbegin(); p != periods_.rend(); ++p) {
      if (p->id == 0) continue;  // nothing stored in it yet
      std::ranges::move(p_.store.sessions(p->id), std::back_inserter(every));
    }
  }
  const std::string csv =
      sessionsCsv(calls == CsvCalls::everyPeriod ? every : calls_, prices_, &localUtcOffset);
  QFile file(path);
  // Written data may still sit in a buffer, so a full disk can show up as late as flush(); only
  // when all three steps succeed is the file reported as saved.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
      file.flush()) {
    return true;
  }
  messages().show(formatMessage(strings::history::CsvWriteFailed, path.toStdString()));
  return false;
}

void HistoryWindow::command(int controlId) {
  if (controlId == id::saveCsv || controlId == id::saveAllCsv) {
    const QString path =
        QFileDialog::getSaveFileName(this, toQString(strings::history::SaveCsvCaption), QString(),
                                     toQString(strings::history::CsvFilter));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty()) return;
    saveCsv(path, controlId == id::saveCsv ? CsvCalls::chosenPeriod : CsvCalls::everyPeriod);
    return;
  }
  // Closing only hides the window, so the next open() finds it built. While it is hidden, reread
  // and showLiveTotals do nothing.
  if (controlId == templates::IdCancel) {
    hide();
    return;
  }
  TemplateDialog::command(controlId);
}

}  // namespace varnel
