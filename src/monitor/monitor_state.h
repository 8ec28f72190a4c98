// The whole state of the monitor: the stored values, then what lives only while it runs.
// Fields owned by the accounting records keep their order inside those records; the icons
// live with the window.
#pragma once

#include <cstdint>
#include <string>

#include "accounting/billing_period.h"
#include "accounting/display_texts.h"
#include "accounting/types.h"
#include "accounting/usage_meter.h"
#include "store/settings_store.h"

namespace varnel {

struct MonitorState : StoredValues {
  bool trayMenuPending = false;
  bool positionRestored = false;
  Tick lastHangUpTick = 0;
  int activeTimerId = 0;
  DisplayTexts texts;
  // The values of 詳細設定, read at the start and replaced by its OK.
  AdvancedSettings advanced;
};

}  // namespace varnel
