// What the program keeps between runs, and in which order it is read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounting/billing_period.h"
#include "accounting/types.h"
#include "accounting/usage_meter.h"
#include "store/profile.h"

namespace varnel {

struct WindowPos {
  int left = 0;
  int top = 0;
};

class SettingsStore {
 public:
  explicit SettingsStore(Profile& profile) : profile_(profile) {}

  // Reads the ten stored values, each with the field's current value as its default.
  void loadAll(std::uint32_t& FmtTime, UsageMeter& meter, BillingPeriod& period,
               std::string& Password);
  // Writes them in the same order; a plain Password is first replaced by its hash form.
  void saveAll(std::uint32_t FmtTime, const UsageMeter& meter, const BillingPeriod& period,
               std::string& Password);
  // Writes TotalTimeP or TotalTimeI.
  void saveTotal(LineKind kind, const UsageMeter& meter);
  // Writes ResetDayNext, then TotalTimeP 0, then TotalTimeI 0.
  void saveReset(DateKey next);
  WindowPos loadWindowPos();
  void saveWindowPos(int left, int top);

 private:
  Profile& profile_;
};

// The stored form of a typed password: empty for an empty one, else a salted hash.
std::string makePasswordValue(std::string_view typed);
// Whether `typed` opens the gate guarded by the non-empty stored value `stored`.
bool checkPassword(std::string_view typed, std::string_view stored);

}  // namespace varnel
