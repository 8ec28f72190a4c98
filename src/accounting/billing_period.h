// The monthly period: on the chosen day of the month both totals start again from zero.
#pragma once

#include <cstdint>

#include "accounting/types.h"
#include "accounting/usage_meter.h"

namespace varnel {

struct BillingPeriod {
  std::uint32_t ResetDay = 1;  // 0: never
  DateKey ResetDayNext = 0;    // 0 lies before every date, so a first run resets at once

  // This month's ResetDay while today lies before it, else next month's.
  void computeNextReset(LocalDate today);

  // Starts a new period when today is on or after ResetDayNext: schedules the next reset and
  // zeroes both totals of `meter`. Open sessions are left alone. Gives whether it reset.
  bool checkReset(LocalDate today, UsageMeter& meter);
};

}  // namespace varnel
