/*
 * Builds the whole CSV text in one string and returns it. For each session sessionsCsv turns both
 * ends into local time through isoLocalTime, with the offset that offsetAt gives for that second.
 * Header and rows both ask prices.any(), so their column counts agree.
 */
#include "history/csv_export.h"

#include <cstdio>

#include "history/history_texts.h"
#include "resources/strings.h"

namespace varnel {

namespace {

// Rounds down for a positive b, where plain division rounds towards zero: -1 ms over 1000 gives
// second -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

// A field in quotes when it holds a separator, a quote or a line break.
void appendField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    // A quote inside a quoted field is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string isoLocalTime(std::int64_t utcMs, int offsetSeconds) {
  const LocalDateTime t = localTimeOf(utcMs, offsetSeconds);
  // The sign is printed apart, so the division works on the magnitude: -12600 gives 210 minutes
  // and "-03:30".
  const int offsetMinutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u%c%02d:%02d",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second,
                offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
  return text;
}

std::string sessionsCsv(std::span<const SessionRecord> sessions, const UnitPrices& prices,
                        UtcOffsetAt offsetAt) {
  std::string out = "\xEF\xBB\xBF";
  out += strings::history::CsvHeader;
  if (prices.any()) out += strings::history::CsvCostHeader;
  out += "\r\n";
  for (const SessionRecord& s : sessions) {
    // Looked up for each time, so a session across a clock change shows two offsets.
    const auto local = [&](std::int64_t ms) {
      return isoLocalTime(ms, offsetAt(floorDiv(ms, 1000)));
    };
    out += s.kind == LineKind::phone ? strings::WatchPhone : strings::WatchNet;
    out += ',' + local(s.startUtcMs) + ',' + local(s.endUtcMs) + ',';
    out += std::to_string(s.seconds) + ',' + std::to_string(s.rounded) + ',' +
           std::to_string(s.unit) + ',';
    appendField(out, s.connection);
    out += ',';
    if (s.source == LineSource::pppd) out += strings::history::SourcePppd;
    if (s.source == LineSource::networkManager) out += strings::history::SourceNetworkManager;
    out += ',';
    out += endedText(s.ended);
    if (prices.any()) {
      out += ',';
      // A kind without a price leaves the field empty, after its comma.
      if (prices.of(s.kind) != 0)
        out += std::to_string(costYen(s.rounded, s.unit, prices.of(s.kind)));
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace varnel
