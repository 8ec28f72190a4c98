// The data exchange of the settings dialog and of the time entry without the widgets: the
// dialog's values, what its controls show, how one becomes the other, and the time-entry
// button that runs between them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/data_exchange.h"
#include "resources/control_ids.h"
#include "store/password.h"

namespace varnel {

inline constexpr std::size_t PasswordMaxBytes = 8;
inline constexpr std::uint32_t ResetDayMax = 28;
inline constexpr std::uint32_t HoursMax = 999;

// The password field, as the dialog holds it and as the field shows it. `placeholder` is set
// while the field still shows the text it was loaded with in place of a stored password; the
// field drops it at the first edit of any kind, so a typed text never passes for it, whatever
// it reads.
// Every copy overwrites its text when it goes.
struct PasswordField {
  std::string text;
  bool placeholder = false;

  PasswordField() = default;
  PasswordField(std::string t, bool p) : text(std::move(t)), placeholder(p) {}
  PasswordField(const PasswordField&) = default;
  PasswordField(PasswordField&&) = default;
  PasswordField& operator=(const PasswordField&) = default;
  PasswordField& operator=(PasswordField&&) = default;
  ~PasswordField();

  friend bool operator==(const PasswordField&, const PasswordField&) = default;
};

// What the masked field shows for a password that is set: short enough to show whole, and
// within the eight bytes the save checks.
inline constexpr std::string_view PasswordPlaceholder = "****";

// The field's starting state for a stored Password value: empty when none is set.
PasswordField startingPasswordField(std::string_view storedPassword);

// The settings dialog's values, in the order they are exchanged.
struct SettingsData {
  std::uint32_t AdvTimeI = 0;
  std::uint32_t AdvTimeP = 0;
  std::int32_t FmtTime = 0;  // radio index, -1 when none is checked
  std::int32_t ObsTime = 0;  // radio index, -1 when none is checked
  std::uint32_t HangUpTime = 0;
  PasswordField passwordText;
  std::uint32_t ResetDay = 0;
  std::uint32_t TotalTimeI = 0;
  std::uint32_t TotalTimeP = 0;

  friend bool operator==(const SettingsData&, const SettingsData&) = default;
};

// What the settings dialog's controls show, as UTF-8 texts and checked states.
struct SettingsControls {
  std::string AdvTimeI;
  std::string AdvTimeP;
  std::array<bool, 3> FmtTime{};
  std::array<bool, 3> ObsTime{};
  std::string HangUpTime;
  PasswordField passwordText;
  std::string ResetDay;
  std::string TotalTimeI;
  std::string TotalTimeP;

  friend bool operator==(const SettingsControls&, const SettingsControls&) = default;
};

// Shows the values: numbers as unsigned decimals, the button of each group whose index is the
// value checked and the others cleared (none for a value outside 0..2).
SettingsControls loadSettings(const SettingsData& data);

// Reads the controls into `data` in exchange order and stops at the first fault. The values
// before it keep what the save gave them, and so does the faulty one when only its range or
// length was wrong; a number that did not parse and every value after the fault keep what
// they held.
std::optional<FieldFault> saveSettings(const SettingsControls& controls, SettingsData& data);

// The time entry's three values.
struct Duration {
  std::uint32_t hours = 0;
  std::uint32_t minutes = 0;
  std::uint32_t seconds = 0;

  friend bool operator==(const Duration&, const Duration&) = default;
};

Duration splitDuration(std::uint32_t seconds);
std::uint32_t joinDuration(Duration d);

struct TimeEntryControls {
  std::string hours;
  std::string minutes;
  std::string seconds;

  friend bool operator==(const TimeEntryControls&, const TimeEntryControls&) = default;
};

TimeEntryControls loadTimeEntry(Duration d);
// hours 0..999, minutes 0..59, seconds 0..59, in that order.
std::optional<FieldFault> saveTimeEntry(const TimeEntryControls& controls, Duration& d);

// What the time-entry button asks of the settings dialog it is pressed in.
class SettingsDialogSide {
 public:
  virtual ~SettingsDialogSide() = default;
  virtual SettingsControls readControls() = 0;
  // Sets each control that shows something else.
  virtual void showControls(const SettingsControls& controls) = 0;
  // The message, then the focus on the control with its text selected.
  virtual void reportFault(const FieldFault& fault) = 0;
  // Opens the time entry on `d`; true when it ended with OK, `d` then holding its values.
  virtual bool runTimeEntry(Duration& d) = 0;
};

// The dialog value a "秒" button serves (SettingsControl::TotalTimePButton and the like).
std::uint32_t& durationValue(SettingsData& data, int button);

// A "秒" button: the save exchange as at OK, whose outcome does not stop it; the time entry
// on the value as the data then holds it; on its OK the joined value and a load of every
// control.
void timeEntryButton(int button, SettingsData& data, SettingsDialogSide& side);

}  // namespace varnel
