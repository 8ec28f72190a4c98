// The calls as a CSV file for a spreadsheet: UTF-8 with a byte-order mark (which spreadsheets
// on Japanese systems need to read it as UTF-8), a header row, one row per session, lines
// ended by CR LF, times in ISO 8601 local time with their offset, seconds as integers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "history/history_types.h"
#include "history/record_rules.h"
#include "history/unit_prices.h"

namespace varnel {

// "2026-12-18T21:05:09+09:00".
std::string isoLocalTime(std::int64_t utcMs, int offsetSeconds);

// The cost column comes only where a price is set.
std::string sessionsCsv(std::span<const SessionRecord> sessions, const UnitPrices& prices,
                        UtcOffsetAt offsetAt);

}  // namespace varnel
