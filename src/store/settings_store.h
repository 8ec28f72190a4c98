// What the program keeps between runs, and in which order it is read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounting/billing_period.h"
#include "accounting/idle_window.h"
#include "accounting/types.h"
#include "accounting/usage_meter.h"
#include "accounting/warn_before.h"
#include "store/profile.h"
#include "store/value_text.h"

namespace varnel {

// The ten stored values, in the records whose logic uses them: FmtTime; ObsTime, HangUpTime,
// AdvTimeP, AdvTimeI, TotalTimeP and TotalTimeI in the meter; ResetDay and ResetDayNext in the
// period; the Password in its stored form.
struct StoredValues {
  std::uint32_t FmtTime = TimeFormat::seconds;
  UsageMeter meter;
  BillingPeriod period;
  std::string Password;
};

inline constexpr std::uint32_t MaxResetDay = 31;

// The values of the 詳細設定 dialog, with their defaults.
struct AdvancedSettings {
  // Seconds a line may carry no more than IdleBytes a minute before it is hung up; 0: never.
  std::uint32_t IdleHangUp = 0;
  std::uint32_t IdleBytes = DefaultIdleBytes;
  // Seconds of phone time one call may last; 0: no cap.
  std::uint32_t MaxCallTime = 0;
  // Yen per billing unit of each kind, for the cost of the history; 0: no cost shown.
  std::uint32_t PricePerUnitP = 0;
  std::uint32_t PricePerUnitI = 0;
  // The warning thresholds as stored (parseWarnBefore reads them).
  std::string WarnBefore{DefaultWarnBefore};

  bool operator==(const AdvancedSettings&) const = default;
};

// Each save is one write of the profile, so that a save is kept whole or not at all and the
// file is replaced once, not once per key.
class SettingsStore {
 public:
  explicit SettingsStore(Profile& profile) : profile_(profile) {}

  // Reads the ten stored values, each with the field's current value as its default. A
  // ResetDay above MaxResetDay cannot be read, like a value that is no number.
  void loadAll(StoredValues& values);
  // Writes them in the same order; a plain Password is first replaced by its hash form, in
  // memory and in the profile. Should hashing fail, the plain value stays in memory only: the
  // Password is left out of the write and the next full save tries again.
  void saveAll(StoredValues& values);
  // Writes TotalTimeP or TotalTimeI.
  void saveTotal(LineKind kind, const UsageMeter& meter);
  // Writes ResetDayNext, then TotalTimeP 0, then TotalTimeI 0.
  void saveReset(DateKey next);
  // Reads WinPos ("0,0" when missing).
  WindowPos loadWindowPos();
  // Writes WinPos as "left,top".
  void saveWindowPos(int left, int top);
  // Reads the advanced settings; each that is missing or no number (see parseStoredInt) is its
  // default.
  AdvancedSettings loadAdvanced();
  // Writes them in the same order, together.
  void saveAdvanced(const AdvancedSettings& values);

 private:
  // Reads WarnBefore, the seconds before the limit at which to warn (DefaultWarnBefore when
  // missing).
  std::string loadWarnBefore();

  Profile& profile_;
};

}  // namespace varnel
