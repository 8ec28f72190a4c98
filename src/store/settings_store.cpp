#include "store/settings_store.h"

#include <utility>

#include "store/password.h"

namespace varnel {

namespace {

constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kData = "Data";

}  // namespace

void SettingsStore::loadAll(StoredValues& values) {
  auto& [FmtTime, meter, period, Password] = values;
  FmtTime = profile_.readInt(kSettings, "FmtTime", FmtTime);
  meter.ObsTime = profile_.readInt(kSettings, "ObsTime", meter.ObsTime);
  // A day past any month's end would date every next reset before today.
  if (const std::uint32_t day = profile_.readInt(kSettings, "ResetDay", period.ResetDay);
      day <= MaxResetDay) {
    period.ResetDay = day;
  }
  meter.HangUpTime = profile_.readInt(kSettings, "HangUpTime", meter.HangUpTime);
  meter.AdvTimeP = profile_.readInt(kSettings, "AdvTimeP", meter.AdvTimeP);
  meter.AdvTimeI = profile_.readInt(kSettings, "AdvTimeI", meter.AdvTimeI);
  Password = profile_.readText(kSettings, "Password", Password);
  period.ResetDayNext = profile_.readInt(kData, "ResetDayNext", period.ResetDayNext);
  meter.TotalTimeP = profile_.readInt(kData, "TotalTimeP", meter.TotalTimeP);
  meter.TotalTimeI = profile_.readInt(kData, "TotalTimeI", meter.TotalTimeI);
}

void SettingsStore::saveAll(StoredValues& values) {
  auto& [FmtTime, meter, period, Password] = values;
  profile_.writeInt(kSettings, "FmtTime", FmtTime);
  profile_.writeInt(kSettings, "ObsTime", meter.ObsTime);
  profile_.writeInt(kSettings, "ResetDay", period.ResetDay);
  profile_.writeInt(kSettings, "HangUpTime", meter.HangUpTime);
  profile_.writeInt(kSettings, "AdvTimeP", meter.AdvTimeP);
  profile_.writeInt(kSettings, "AdvTimeI", meter.AdvTimeI);
  if (!Password.empty() && !isPasswordHash(Password)) {
    std::string hashed = makePasswordValue(Password);
    if (isPasswordHash(hashed)) {
      wipe(Password);
      Password = std::move(hashed);
    } else {
      wipe(hashed);  // the plain text handed back
    }
  }
  // A plain value left over here could not be hashed; it never goes to the profile in clear.
  if (Password.empty() || isPasswordHash(Password)) {
    profile_.writeText(kSettings, "Password", Password);
  }
  profile_.writeInt(kData, "ResetDayNext", period.ResetDayNext);
  profile_.writeInt(kData, "TotalTimeP", meter.TotalTimeP);
  profile_.writeInt(kData, "TotalTimeI", meter.TotalTimeI);
}

void SettingsStore::saveTotal(LineKind kind, const UsageMeter& meter) {
  profile_.writeInt(kData, kind == LineKind::phone ? "TotalTimeP" : "TotalTimeI",
                    meter.total(kind));
}

void SettingsStore::saveReset(DateKey next) {
  profile_.writeInt(kData, "ResetDayNext", next);
  profile_.writeInt(kData, "TotalTimeP", 0);
  profile_.writeInt(kData, "TotalTimeI", 0);
}

WindowPos SettingsStore::loadWindowPos() {
  return parseWindowPos(profile_.readText(kSettings, "WinPos", "0,0"));
}

void SettingsStore::saveWindowPos(int left, int top) {
  profile_.writeText(kSettings, "WinPos", formatWindowPos(left, top));
}

std::string SettingsStore::loadWarnBefore() {
  return profile_.readText(kSettings, "WarnBefore", DefaultWarnBefore);
}

}  // namespace varnel
