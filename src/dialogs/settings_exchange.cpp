/*
 * Converts the settings between numbers and control texts, and seconds to and from hours, minutes
 * and seconds. Loading formats every value, while saving parses the controls in a fixed order and
 * returns at the first fault. The time-entry button chains both on one SettingsData: save, split,
 * entry, join, load. Edits saved before the entry opens therefore survive the reload.
 */
#include "dialogs/settings_exchange.h"

#include <utility>

#include "accounting/types.h"

namespace varnel {
namespace {

std::array<bool, 3> radioButtons(std::int32_t index) {
  std::array<bool, 3> checked{};
  if (index >= 0 && index < 3) checked[static_cast<std::size_t>(index)] = true;
  return checked;
}

}  // namespace

PasswordField::~PasswordField() {
  wipe(text);
}

PasswordField startingPasswordField(std::string_view storedPassword) {
  if (storedPassword.empty()) return {};
  // The stored value itself does not enter the field; the flag tells applySettings to leave the
  // password as it is.
  return {std::string(PasswordPlaceholder), true};
}

SettingsControls loadSettings(const SettingsData& data) {
  SettingsControls c;
  c.AdvTimeI = formatUnsigned(data.AdvTimeI);
  c.AdvTimeP = formatUnsigned(data.AdvTimeP);
  c.FmtTime = radioButtons(data.FmtTime);
  c.ObsTime = radioButtons(data.ObsTime);
  c.HangUpTime = formatUnsigned(data.HangUpTime);
  c.passwordText = data.passwordText;
  c.ResetDay = formatUnsigned(data.ResetDay);
  c.TotalTimeI = formatUnsigned(data.TotalTimeI);
  c.TotalTimeP = formatUnsigned(data.TotalTimeP);
  return c;
}

std::optional<FieldFault> saveSettings(const SettingsControls& c, SettingsData& d) {
  namespace id = SettingsControl;
  if (auto f = fieldFault(id::AdvTimeI, saveUnsigned(c.AdvTimeI, 0, MaxSeconds, d.AdvTimeI))) {
    return f;
  }
  if (auto f = fieldFault(id::AdvTimeP, saveUnsigned(c.AdvTimeP, 0, MaxSeconds, d.AdvTimeP))) {
    return f;
  }
  d.FmtTime = radioIndex(c.FmtTime);
  d.ObsTime = radioIndex(c.ObsTime);
  if (auto f =
          fieldFault(id::HangUpTime, saveUnsigned(c.HangUpTime, 0, MaxSeconds, d.HangUpTime))) {
    return f;
  }
  // Copied ahead of the text check, so the flag matches the field even when the text is too long.
  d.passwordText.placeholder = c.passwordText.placeholder;
  if (auto f = fieldFault(id::Password,
                          saveText(c.passwordText.text, PasswordMaxBytes, d.passwordText.text))) {
    return f;
  }
  // Entering 31 leaves 31 in d.ResetDay and returns the range fault, with both totals not yet
  // read.
  if (auto f = fieldFault(id::ResetDay, saveUnsigned(c.ResetDay, 0, ResetDayMax, d.ResetDay))) {
    return f;
  }
  if (auto f =
          fieldFault(id::TotalTimeI, saveUnsigned(c.TotalTimeI, 0, MaxSeconds, d.TotalTimeI))) {
    return f;
  }
  return fieldFault(id::TotalTimeP, saveUnsigned(c.TotalTimeP, 0, MaxSeconds, d.TotalTimeP));
}

Duration splitDuration(std::uint32_t seconds) {
  // 3725 gives 1 hour, then 125 left over, which is 2 minutes and 5 seconds.
  return {seconds / 3600, seconds % 3600 / 60, seconds % 60};
}

std::uint32_t joinDuration(Duration d) {
  // The largest entry saveTimeEntry accepts, 999:59:59, joins to 3599999, well within 32 bits.
  return d.hours * 3600 + d.minutes * 60 + d.seconds;
}

TimeEntryControls loadTimeEntry(Duration d) {
  return {formatUnsigned(d.hours), formatUnsigned(d.minutes), formatUnsigned(d.seconds)};
}

std::optional<FieldFault> saveTimeEntry(const TimeEntryControls& c, Duration& d) {
  namespace id = TimeEntryControl;
  if (auto f = fieldFault(id::hours, saveUnsigned(c.hours, 0, HoursMax, d.hours))) return f;
  if (auto f = fieldFault(id::minutes, saveUnsigned(c.minutes, 0, 59, d.minutes))) return f;
  return fieldFault(id::seconds, saveUnsigned(c.seconds, 0, 59, d.seconds));
}

// Returns a reference so that timeEntryButton can read and later replace the value through the
// same lookup. Any button other than the two totals selects HangUpTime.
std::uint32_t& durationValue(SettingsData& data, int button) {
  switch (button) {
    case SettingsControl::TotalTimePButton:
      return data.TotalTimeP;
    case SettingsControl::TotalTimeIButton:
      return data.TotalTimeI;
    default:
      return data.HangUpTime;
  }
}

void timeEntryButton(int button, SettingsData& data, SettingsDialogSide& side) {
  // The save as at OK; a fault is shown and the button goes on all the same.
  if (const std::optional<FieldFault> f = saveSettings(side.readControls(), data)) {
    side.reportFault(*f);
  }
  // Split after the save, so the entry starts from what was just typed, or from the earlier value
  // if that text did not parse.
  Duration d = splitDuration(durationValue(data, button));
  if (!side.runTimeEntry(d)) return;
  durationValue(data, button) = joinDuration(d);
  // Reloads every control, so a text that did not parse is replaced by the value still held in
  // data.
  side.showControls(loadSettings(data));
}

}  // namespace varnel
