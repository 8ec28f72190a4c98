#include "history/csv_export.h"

#include <cstdio>

#include "history/record_rules.h"
#include "resources/strings.h"

namespace varnel {

namespace {

// Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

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
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string_view endText(SessionEnd ended) {
  switch (ended) {
    case SessionEnd::limit:
      return strings::history::EndedAtLimit;
    case SessionEnd::user:
      return strings::history::EndedByUser;
    case SessionEnd::exit:
      return strings::history::EndedAtExit;
    case SessionEnd::signal:
      return strings::history::EndedBySignal;
    case SessionEnd::normal:
      break;
  }
  return strings::history::EndedNormally;
}

}  // namespace

std::string isoLocalTime(std::int64_t utcMs, int offsetSeconds) {
  const std::int64_t local = floorDiv(utcMs, 1000) + offsetSeconds;
  const std::int64_t days = floorDiv(local, 86400);
  const std::int64_t secondOfDay = local - days * 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civilFromDays(days, year, month, day);
  const int offsetMinutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
  char text[64];
  std::snprintf(
      text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld%c%02d:%02d",
      static_cast<long long>(year), month, day, static_cast<long long>(secondOfDay / 3600),
      static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60),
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
    const auto local = [&](std::int64_t ms) {
      return isoLocalTime(ms, offsetAt(floorDiv(ms, 1000)));
    };
    out += s.kind == LineKind::phone ? strings::WatchPhone : strings::WatchNet;
    out += ',' + local(s.startUtcMs) + ',' + local(s.endUtcMs) + ',';
    out += std::to_string(s.seconds) + ',' + std::to_string(s.rounded) + ',' +
           std::to_string(s.unit) + ',';
    appendField(out, s.connection);
    out += ',';
    out += s.source == LineSource::pppd ? strings::history::SourcePppd
                                        : strings::history::SourceNetworkManager;
    out += ',';
    out += endText(s.ended);
    if (prices.any()) {
      out += ',';
      if (prices.of(s.kind) != 0)
        out += std::to_string(costYen(s.rounded, s.unit, prices.of(s.kind)));
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace varnel
