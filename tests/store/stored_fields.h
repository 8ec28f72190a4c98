// The ten stored values, loaded, saved, compared and printed as one record, so a test can
// state a whole expected profile at once.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "store/settings_store.h"

namespace varnel {

struct StoredFields : StoredValues {
  // Distinct values everywhere, so that a swapped key or field shows.
  static StoredFields distinct() {
    StoredFields f;
    f.FmtTime = 2;
    f.meter.ObsTime = 1;
    f.period.ResetDay = 15;
    f.meter.HangUpTime = 36000;
    f.meter.AdvTimeP = 10;
    f.meter.AdvTimeI = 30;
    f.Password = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";
    f.period.ResetDayNext = 20240615;
    f.meter.TotalTimeP = 1234;
    f.meter.TotalTimeI = 567;
    return f;
  }

  void load(SettingsStore& store) { store.loadAll(*this); }
  void save(SettingsStore& store) { store.saveAll(*this); }

  auto stored() const {
    return std::tie(FmtTime, meter.ObsTime, period.ResetDay, meter.HangUpTime, meter.AdvTimeP,
                    meter.AdvTimeI, Password, period.ResetDayNext, meter.TotalTimeP,
                    meter.TotalTimeI);
  }
  friend bool operator==(const StoredFields& a, const StoredFields& b) {
    return a.stored() == b.stored();
  }
  friend std::ostream& operator<<(std::ostream& os, const StoredFields& f) {
    return os << "FmtTime=" << f.FmtTime << " ObsTime=" << f.meter.ObsTime
              << " ResetDay=" << f.period.ResetDay << " HangUpTime=" << f.meter.HangUpTime
              << " AdvTimeP=" << f.meter.AdvTimeP << " AdvTimeI=" << f.meter.AdvTimeI
              << " Password=\"" << f.Password << "\" ResetDayNext=" << f.period.ResetDayNext
              << " TotalTimeP=" << f.meter.TotalTimeP << " TotalTimeI=" << f.meter.TotalTimeI;
  }
};

}  // namespace varnel
