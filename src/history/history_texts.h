// What the history window shows in its lists, as texts: plain rules, no widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_types.h"
#include "history/record_rules.h"

namespace varnel {

std::string_view endedText(SessionEnd ended);
// "2026/12/01".
std::string dateText(DateKey date);
// "1,234円".
std::string yenText(std::uint64_t yen);

struct PeriodTexts {
  std::string dates, phone, net, limit, cut, cost;
  friend bool operator==(const PeriodTexts&, const PeriodTexts&) = default;
};
// A row of the periods list; the running one carries the live totals and the limit in force.
PeriodTexts periodTexts(const PeriodRow& period, std::uint32_t format,
                        std::optional<std::uint64_t> costYen);

struct CallTexts {
  std::string date, start, duration, rounded, connection, ended, cost;
  friend bool operator==(const CallTexts&, const CallTexts&) = default;
};
// A row of a period's calls, dated in local time.
CallTexts callTexts(const SessionRecord& call, std::uint32_t format, int offsetSeconds,
                    std::optional<std::uint64_t> costYen);

// The widest texts each column of the two lists may show, column by column, whatever the time
// format: the largest totals and costs, a closed and a running period's dates, every ending.
// A connection's name has no bound: its column holds a name of twenty letters.
std::vector<std::vector<std::string>> widestPeriodTexts();
std::vector<std::vector<std::string>> widestCallTexts();

}  // namespace varnel
