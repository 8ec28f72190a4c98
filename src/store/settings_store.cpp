/*
 * Maps the program's settings, totals and window position onto keys in two profile sections: loads
 * read key by key, while each save gathers its values into one Profile::write. loadAll passes the
 * field's current value as the fallback, so a missing key leaves that field as it was. Among the
 * saves, only saveAll changes the record it is given, swapping a plain Password for its hash.
 * ProfileValue holds views of the texts, so the strings behind them must live until write returns.
 */
#include "store/settings_store.h"

#include <utility>
#include <vector>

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
    // 31 is taken; 32 is skipped and the field keeps the day it had. 0 passes the check as well.
    period.ResetDay = day;
  }
  meter.HangUpTime = profile_.readInt(kSettings, "HangUpTime", meter.HangUpTime);
  meter.AdvTimeP = profile_.readInt(kSettings, "AdvTimeP", meter.AdvTimeP);
  meter.AdvTimeI = profile_.readInt(kSettings, "AdvTimeI", meter.AdvTimeI);
  // A plain value is loaded as it stands and becomes a hash at the next saveAll.
  Password = profile_.readText(kSettings, "Password", Password);
  period.ResetDayNext = profile_.readInt(kData, "ResetDayNext", period.ResetDayNext);
  meter.TotalTimeP = profile_.readInt(kData, "TotalTimeP", meter.TotalTimeP);
  meter.TotalTimeI = profile_.readInt(kData, "TotalTimeI", meter.TotalTimeI);
}

void SettingsStore::saveAll(StoredValues& values) {
  auto& [FmtTime, meter, period, Password] = values;
  if (!Password.empty() && !isPasswordHash(Password)) {
    std::string hashed = makePasswordValue(Password);
    if (isPasswordHash(hashed)) {
      // Must come before the move, which may free or reuse the buffer with the typed text still in
      // it.
      wipe(Password);
      Password = std::move(hashed);
    } else {
      // Only this copy is wiped: Password keeps the plain text, which the next saveAll needs to
      // try the hash again.
      wipe(hashed);  // the plain text handed back
    }
  }
  std::vector<ProfileValue> written = {
      {kSettings, "FmtTime", FmtTime},          {kSettings, "ObsTime", meter.ObsTime},
      {kSettings, "ResetDay", period.ResetDay}, {kSettings, "HangUpTime", meter.HangUpTime},
      {kSettings, "AdvTimeP", meter.AdvTimeP},  {kSettings, "AdvTimeI", meter.AdvTimeI}};
  // A plain value left over here could not be hashed; it never goes to the profile in clear.
  if (Password.empty() || isPasswordHash(Password)) {
    // An empty Password is written too, so clearing it replaces an older hash. When the key is
    // left out, QSettingsProfile keeps whatever the file already has under it.
    written.push_back({kSettings, "Password", std::string_view(Password)});
  }
  written.insert(written.end(), {{kData, "ResetDayNext", period.ResetDayNext},
                                 {kData, "TotalTimeP", meter.TotalTimeP},
                                 {kData, "TotalTimeI", meter.TotalTimeI}});
  profile_.write(written);
}

void SettingsStore::saveTotal(LineKind kind, const UsageMeter& meter) {
  // Any kind other than phone is stored under TotalTimeI.
  const ProfileValue total{kData, kind == LineKind::phone ? "TotalTimeP" : "TotalTimeI",
                           meter.total(kind)};
  profile_.write({&total, 1});
}

void SettingsStore::saveReset(DateKey next) {
  // One write for all three, so a new ResetDayNext is never stored beside the old period's totals.
  const ProfileValue written[] = {{kData, "ResetDayNext", next},
                                  {kData, "TotalTimeP", std::uint32_t{0}},
                                  {kData, "TotalTimeI", std::uint32_t{0}}};
  profile_.write(written);
}

WindowPos SettingsStore::loadWindowPos() {
  return parseWindowPos(profile_.readText(kSettings, "WinPos", "0,0"));
}

void SettingsStore::saveWindowPos(int left, int top) {
  // Needs a name of its own: winPos only views the text, and a temporary would be gone before the
  // write.
  const std::string text = formatWindowPos(left, top);
  const ProfileValue winPos{kSettings, "WinPos", std::string_view(text)};
  profile_.write({&winPos, 1});
}

std::string SettingsStore::loadWarnBefore() {
  return profile_.readText(kSettings, "WarnBefore", DefaultWarnBefore);
}

AdvancedSettings SettingsStore::loadAdvanced() {
  // Starts out holding the defaults, which then serve as fallbacks below.
  AdvancedSettings v;
  v.IdleHangUp = profile_.readInt(kSettings, "IdleHangUp", v.IdleHangUp);
  v.IdleBytes = profile_.readInt(kSettings, "IdleBytes", v.IdleBytes);
  v.MaxCallTime = profile_.readInt(kSettings, "MaxCallTime", v.MaxCallTime);
  v.PricePerUnitP = profile_.readInt(kSettings, "PricePerUnitP", v.PricePerUnitP);
  v.PricePerUnitI = profile_.readInt(kSettings, "PricePerUnitI", v.PricePerUnitI);
  v.WarnBefore = loadWarnBefore();
  return v;
}

void SettingsStore::saveAdvanced(const AdvancedSettings& v) {
  const ProfileValue written[] = {{kSettings, "IdleHangUp", v.IdleHangUp},
                                  {kSettings, "IdleBytes", v.IdleBytes},
                                  {kSettings, "MaxCallTime", v.MaxCallTime},
                                  {kSettings, "PricePerUnitP", v.PricePerUnitP},
                                  {kSettings, "PricePerUnitI", v.PricePerUnitI},
                                  {kSettings, "WarnBefore", std::string_view(v.WarnBefore)}};
  profile_.write(written);
}

}  // namespace varnel
