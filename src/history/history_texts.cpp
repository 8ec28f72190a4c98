/*
 * Turns history records into the texts of list rows: one function for periods, one for calls, both
 * built on the same duration, date and yen helpers. The widest functions run made-up extreme
 * records through those same row functions, so the measured texts follow any change in formatting.
 * They return one list of candidate texts per column.
 */
#include "history/history_texts.h"

#include <cstdio>

#include "accounting/display_texts.h"
#include "base/text.h"
#include "resources/strings.h"

namespace varnel {

namespace {

std::string duration(std::uint32_t format, std::uint32_t seconds) {
  std::string text;
  formatDuration(format, seconds, text);
  return text;
}

// "電話 1時間 02分 03秒".
std::string kindAndDuration(LineKind kind, std::uint32_t format, std::uint32_t seconds) {
  std::string text(kind == LineKind::phone ? strings::WatchPhone : strings::WatchNet);
  text += ' ';
  text += duration(format, seconds);
  return text;
}

}  // namespace

// There is no default case, so a compiler can warn about an ending without a text. A value outside
// the enumeration reads as a normal end.
std::string_view endedText(SessionEnd ended) {
  switch (ended) {
    case SessionEnd::limit:
      return strings::history::EndedAtLimit;
    case SessionEnd::user:
      return strings::history::EndedByUser;
    case SessionEnd::exit:
      return strings::history::EndedAtExit;
    case SessionEnd::signal:
      return strings::history::EndedBySignal;
    case SessionEnd::idle:
      return strings::history::EndedIdle;
    case SessionEnd::callCap:
      return strings::history::EndedAtCallCap;
    case SessionEnd::normal:
      break;
  }
  return strings::history::EndedNormally;
}

// The key holds the date as decimal digits: 20261231 gives 2026, 12 and 31. The remainders bound
// each part, so the text is at most ten characters and fits the buffer.
std::string dateText(DateKey date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u", date / 10000 % 10000, date / 100 % 100,
                date % 100);
  return text;
}

std::string yenText(std::uint64_t yen) {
  const std::string digits = std::to_string(yen);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one before
    // the 2 and one before the 5. The test on i keeps 123456 from starting with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return formatMessage(strings::history::Yen, grouped);
}

PeriodTexts periodTexts(const PeriodRow& p, std::uint32_t format,
                        std::optional<std::uint64_t> costYen) {
  PeriodTexts t;
  t.dates = dateText(p.start);
  t.dates += "〜";
  t.dates += p.running() ? std::string(strings::history::Running) : dateText(p.end);
  t.phone = duration(format, p.totalP);
  t.net = duration(format, p.totalI);
  // The limit is named with the line it applies to; any other watch target shows the text for no
  // limit.
  if (p.watched == WatchTarget::phone || p.watched == WatchTarget::net) {
    t.limit = kindAndDuration(p.watched == WatchTarget::phone ? LineKind::phone : LineKind::net,
                              format, p.limit);
  } else {
    t.limit = strings::history::NoLimit;
  }
  if (p.limitCut) t.cut = strings::history::CutMark;
  // Without a cost the text stays empty, which differs from a cost of 0 yen.
  if (costYen) t.cost = yenText(*costYen);
  return t;
}

CallTexts callTexts(const SessionRecord& s, std::uint32_t format, int offsetSeconds,
                    std::optional<std::uint64_t> costYen) {
  const LocalDateTime at = localTimeOf(s.startUtcMs, offsetSeconds);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", at.hour, at.minute, at.second);
  CallTexts t;
  // The date key is built from an unsigned year, and a negative one would wrap to a huge number,
  // so such a date is left empty.
  t.date = at.year < 0 ? std::string()
                       : dateText(dateKey({static_cast<std::uint32_t>(at.year), at.month, at.day}));
  t.start = clock;
  t.duration = kindAndDuration(s.kind, format, s.seconds);
  t.rounded = duration(format, s.rounded);
  t.connection = s.connection;
  t.ended = endedText(s.ended);
  if (costYen) t.cost = yenText(*costYen);
  return t;
}

namespace {

constexpr std::uint64_t WidestCost = 9'999'999;
constexpr std::uint32_t Formats[] = {TimeFormat::seconds, TimeFormat::minutes, TimeFormat::hours};

// Adds a row's texts to the columns' candidates.
template <class Texts>
void addRow(std::vector<std::vector<std::string>>& columns, const Texts& texts,
            std::initializer_list<std::string Texts::*> fields) {
  // The first row creates the columns and later calls leave the size as it is. The order of the
  // fields sets the order of the columns, so it has to match the list's.
  columns.resize(fields.size());
  std::size_t column = 0;
  for (auto field : fields) columns[column++].push_back(texts.*field);
}

}  // namespace

// Three formats, two watched lines and two ends give twelve candidates per column. All
// combinations are tried because which text is widest depends on the font, not on the number of
// characters.
std::vector<std::vector<std::string>> widestPeriodTexts() {
  std::vector<std::vector<std::string>> columns;
  for (const std::uint32_t format : Formats) {
    for (const std::uint32_t watched : {WatchTarget::phone, WatchTarget::net}) {
      for (const DateKey end : {DateKey{20261231}, DateKey{0}}) {
        const PeriodRow p{0, 20261201, end, MaxSeconds, MaxSeconds, MaxSeconds, watched, true};
        addRow(columns, periodTexts(p, format, WidestCost),
               {&PeriodTexts::dates, &PeriodTexts::phone, &PeriodTexts::net, &PeriodTexts::limit,
                &PeriodTexts::cut, &PeriodTexts::cost});
      }
    }
  }
  return columns;
}

std::vector<std::vector<std::string>> widestCallTexts() {
  std::vector<std::vector<std::string>> columns;
  for (const std::uint32_t format : Formats) {
    for (const LineKind kind : {LineKind::phone, LineKind::net}) {
      // Walks the endings by number, which relies on callCap being the last enumerator and on no
      // gaps before it. An ending added after it would not be measured.
      for (std::uint32_t ended = 0; ended <= static_cast<std::uint32_t>(SessionEnd::callCap);
           ++ended) {
        SessionRecord s;
        s.kind = kind;
        s.startUtcMs = 1'798'761'599'000;  // 2026/12/31 23:59:59 UTC
        s.seconds = MaxSeconds;
        s.rounded = MaxSeconds;
        // Connection names have no fixed longest text, so twenty letters set the width; a longer
        // name does not widen the column.
        s.connection = std::string(20, 'x');
        s.ended = static_cast<SessionEnd>(ended);
        addRow(columns, callTexts(s, format, 0, WidestCost),
               {&CallTexts::date, &CallTexts::start, &CallTexts::duration, &CallTexts::rounded,
                &CallTexts::connection, &CallTexts::ended, &CallTexts::cost});
      }
    }
  }
  return columns;
}

}  // namespace varnel
