/*
 * Carries the advanced settings from their stored form to the dialog's texts and back.
 * advancedData splits stored seconds into minutes and seconds, loadAdvanced turns them into text,
 * saveAdvanced reads and checks the text, and applyAdvanced merges the result into the stored
 * settings. That last step compares the edited data with the data the dialog opened with, so the
 * caller has to keep an untouched copy of the latter.
 */
#include "dialogs/advanced_exchange.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "accounting/warn_before.h"

namespace varnel {
namespace {

// Rounds up so that a rule that is on never shows 0 minutes, which saveAdvanced does not accept:
// 30 seconds give 1, 90 give 2. Dividing first avoids the overflow that adding 59 beforehand could
// cause.
std::uint32_t minutesUp(std::uint32_t seconds) {
  return seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
}

// Largest first, as parseWarnBefore reads it; "0" when no row is used.
std::string warnBeforeText(const std::array<WarningTime, WarningRows>& rows) {
  std::vector<std::uint32_t> seconds;
  for (const WarningTime& t : rows) {
    if (const std::uint32_t s = t.minutes * 60 + t.seconds; s != 0) seconds.push_back(s);
  }
  std::sort(seconds.begin(), seconds.end(), std::greater<>());
  // unique only drops equal neighbours, so it needs the sort before it: rows of 1:00, 5:00 and
  // 1:00 give "300,60".
  seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
  std::string text;
  for (const std::uint32_t s : seconds) {
    if (!text.empty()) text += ',';
    text += formatUnsigned(s);
  }
  return text.empty() ? "0" : text;
}

}  // namespace

AdvancedData advancedData(const AdvancedSettings& stored) {
  AdvancedData d;
  const std::vector<std::uint32_t> thresholds = parseWarnBefore(stored.WarnBefore);
  // A threshold of 200 seconds fills its row with 3 and 20. Rows beyond the stored thresholds stay
  // at 0 and 0, not used.
  for (std::size_t i = 0; i < WarningRows && i < thresholds.size(); ++i) {
    d.warnings[i] = {thresholds[i] / 60, thresholds[i] % 60};
  }
  d.idleOn = stored.IdleHangUp != 0;
  d.idleMinutes = d.idleOn ? minutesUp(stored.IdleHangUp) : IdleMinutesShown;
  d.IdleBytes = stored.IdleBytes;
  d.capOn = stored.MaxCallTime != 0;
  d.capMinutes = d.capOn ? minutesUp(stored.MaxCallTime) : CapMinutesShown;
  d.PricePerUnitP = stored.PricePerUnitP;
  d.PricePerUnitI = stored.PricePerUnitI;
  return d;
}

AdvancedControls loadAdvanced(const AdvancedData& d) {
  AdvancedControls c;
  for (std::size_t i = 0; i < WarningRows; ++i) {
    c.warnMinutes[i] = formatUnsigned(d.warnings[i].minutes);
    c.warnSeconds[i] = formatUnsigned(d.warnings[i].seconds);
  }
  c.idleOn = d.idleOn;
  c.idleMinutes = formatUnsigned(d.idleMinutes);
  c.IdleBytes = formatUnsigned(d.IdleBytes);
  c.capOn = d.capOn;
  c.capMinutes = formatUnsigned(d.capMinutes);
  c.PricePerUnitP = formatUnsigned(d.PricePerUnitP);
  c.PricePerUnitI = formatUnsigned(d.PricePerUnitI);
  return c;
}

std::optional<FieldFault> saveAdvanced(const AdvancedControls& c, AdvancedData& d) {
  namespace id = AdvancedControl;
  // The fields are read straight into `d`, so after a fault it can hold new values before the
  // faulty field and old ones after it.
  for (std::size_t i = 0; i < WarningRows; ++i) {
    WarningTime& t = d.warnings[i];
    if (auto f = fieldFault(WarnMinutesControls[i],
                            saveUnsigned(c.warnMinutes[i], 0, MinutesMax, t.minutes))) {
      return f;
    }
    if (auto f =
            fieldFault(WarnSecondsControls[i], saveUnsigned(c.warnSeconds[i], 0, 59, t.seconds))) {
      return f;
    }
  }
  d.idleOn = c.idleOn;
  if (d.idleOn) {
    if (auto f = fieldFault(id::IdleHangUpMinutes,
                            saveUnsigned(c.idleMinutes, 1, MinutesMax, d.idleMinutes))) {
      return f;
    }
  }
  if (auto f = fieldFault(id::IdleBytes, saveUnsigned(c.IdleBytes, 0, IdleBytesMax, d.IdleBytes))) {
    return f;
  }
  d.capOn = c.capOn;
  if (d.capOn) {
    if (auto f = fieldFault(id::MaxCallTimeMinutes,
                            saveUnsigned(c.capMinutes, 1, MinutesMax, d.capMinutes))) {
      return f;
    }
  }
  if (auto f = fieldFault(id::PricePerUnitP,
                          saveUnsigned(c.PricePerUnitP, 0, PricePerUnitMax, d.PricePerUnitP))) {
    return f;
  }
  return fieldFault(id::PricePerUnitI,
                    saveUnsigned(c.PricePerUnitI, 0, PricePerUnitMax, d.PricePerUnitI));
}

AdvancedSettings applyAdvanced(const AdvancedSettings& stored, const AdvancedData& opened,
                               const AdvancedData& edited) {
  AdvancedSettings out = stored;
  // A change in one row rebuilds the whole list from the rows, so a stored threshold beyond them
  // survives only while all rows are as opened.
  if (edited.warnings != opened.warnings) out.WarnBefore = warnBeforeText(edited.warnings);
  // Stored 90 seconds open as 2 minutes; unless the switch or the minutes change, 90 stays and
  // does not become 120.
  if (edited.idleOn != opened.idleOn || edited.idleMinutes != opened.idleMinutes) {
    out.IdleHangUp = edited.idleOn ? edited.idleMinutes * 60 : 0;
  }
  out.IdleBytes = edited.IdleBytes;
  if (edited.capOn != opened.capOn || edited.capMinutes != opened.capMinutes) {
    out.MaxCallTime = edited.capOn ? edited.capMinutes * 60 : 0;
  }
  out.PricePerUnitP = edited.PricePerUnitP;
  out.PricePerUnitI = edited.PricePerUnitI;
  return out;
}

}  // namespace varnel
