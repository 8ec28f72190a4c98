// The whole state of the monitor. Fields owned by the accounting records keep their order
// inside those records; the icons live with the window.
#pragma once

#include <cstdint>
#include <string>

#include "accounting/billing_period.h"
#include "accounting/display_texts.h"
#include "accounting/types.h"
#include "accounting/usage_meter.h"

namespace varnel {

struct MonitorState {
  bool trayMenuPending = false;
  bool positionRestored = false;
  std::uint32_t FmtTime = TimeFormat::seconds;
  UsageMeter meter;      // ObsTime, HangUpTime, AdvTimeP, AdvTimeI, totals, sessions
  BillingPeriod period;  // ResetDay, ResetDayNext
  std::string Password;  // in its stored form
  Tick lastHangUpTick = 0;
  int activeTimerId = 0;
  DisplayTexts texts;
};

}  // namespace varnel
