/*
 * Rolls the monthly period over by comparing dates as plain numbers, so a missed reset day is
 * caught up at the next check.
 */
#include "accounting/billing_period.h"

namespace varnel {

void BillingPeriod::computeNextReset(LocalDate today) {
  std::uint32_t year = today.year;
  std::uint32_t month = today.month;
  if (today.day >= ResetDay) {
    ++month;
    if (month > 12) {
      ++year;
      month = 1;
    }
  }
  // The key need not be a real date: with ResetDay 31, 20250231 lies above February 28 and below
  // March 1, so that reset comes on March 1.
  ResetDayNext = dateKey({year, month, ResetDay});
}

bool BillingPeriod::checkReset(LocalDate today, UsageMeter& meter) {
  if (ResetDay == 0) return false;
  if (dateKey(today) < ResetDayNext) return false;
  computeNextReset(today);
  meter.TotalTimeP = 0;
  meter.TotalTimeI = 0;
  return true;
}

}  // namespace varnel
