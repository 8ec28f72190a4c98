// The data exchange of the 詳細設定 dialog without the widgets: the warning thresholds in
// minutes and seconds, the idle hang-up and the cap per call each on or off with its minutes,
// the byte rate that still counts as idle and the two unit prices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/data_exchange.h"
#include "resources/control_ids.h"
#include "store/settings_store.h"

namespace varnel {

inline constexpr std::size_t WarningRows = 3;
// With 59 seconds, MaxSeconds.
inline constexpr std::uint32_t MinutesMax = 59999;
inline constexpr std::uint32_t IdleBytesMax = 999'999'999;
inline constexpr std::uint32_t PricePerUnitMax = 999'999;
// What the minutes of a rule that is off show, ready for when it is turned on.
inline constexpr std::uint32_t IdleMinutesShown = 10;
inline constexpr std::uint32_t CapMinutesShown = 60;

// A warning threshold as the user thinks of it; 0 minutes 0 seconds is a row not used.
struct WarningTime {
  std::uint32_t minutes = 0;
  std::uint32_t seconds = 0;

  friend bool operator==(const WarningTime&, const WarningTime&) = default;
};

// The dialog's values, in the order they are exchanged.
struct AdvancedData {
  std::array<WarningTime, WarningRows> warnings{};
  bool idleOn = false;
  std::uint32_t idleMinutes = 0;
  std::uint32_t IdleBytes = 0;
  bool capOn = false;
  std::uint32_t capMinutes = 0;
  std::uint32_t PricePerUnitP = 0;
  std::uint32_t PricePerUnitI = 0;

  friend bool operator==(const AdvancedData&, const AdvancedData&) = default;
};

// What the dialog's controls show.
struct AdvancedControls {
  std::array<std::string, WarningRows> warnMinutes;
  std::array<std::string, WarningRows> warnSeconds;
  bool idleOn = false;
  std::string idleMinutes;
  std::string IdleBytes;
  bool capOn = false;
  std::string capMinutes;
  std::string PricePerUnitP;
  std::string PricePerUnitI;

  friend bool operator==(const AdvancedControls&, const AdvancedControls&) = default;
};

// The control ids of the warning rows, largest threshold first.
inline constexpr std::array<int, WarningRows> WarnMinutesControls{
    AdvancedControl::warn1Minutes, AdvancedControl::warn2Minutes, AdvancedControl::warn3Minutes};
inline constexpr std::array<int, WarningRows> WarnSecondsControls{
    AdvancedControl::warn1Seconds, AdvancedControl::warn2Seconds, AdvancedControl::warn3Seconds};

// What the dialog opens with: the three largest thresholds of WarnBefore; a rule that is on in
// whole minutes, rounded up; one that is off with the minutes above.
AdvancedData advancedData(const AdvancedSettings& stored);

AdvancedControls loadAdvanced(const AdvancedData& data);

// Reads the controls into `data` in exchange order and stops at the first fault, as the settings
// dialog does: threshold minutes 0..59999 and seconds 0..59, the minutes of a rule that is on
// 1..59999 (those of one that is off are not read), IdleBytes 0..999999999, each price
// 0..999999.
std::optional<FieldFault> saveAdvanced(const AdvancedControls& controls, AdvancedData& data);

// The settings to store after OK: `stored` with what the user changed from `opened`, the data the
// dialog opened with. What was left as shown keeps its stored form, so that an OK never rewrites
// a hand-edited profile (a fourth threshold, 90 seconds of idle time) that it cannot show.
AdvancedSettings applyAdvanced(const AdvancedSettings& stored, const AdvancedData& opened,
                               const AdvancedData& edited);

}  // namespace varnel
