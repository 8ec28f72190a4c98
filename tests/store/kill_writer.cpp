// Test helper: removes the leftovers of the last kill and then saves everything through the
// real profile in a loop until it is killed.
// Usage: store_kill_writer FILE FIRST_ROUND. Round n writes every integer as n and WinPos as
// "n,-n", so a reader can tell which round each value comes from. Prints "ready" once the
// first round is complete.
#include <signal.h>
#include <sys/prctl.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/error_log.h"
#include "store/qsettings_profile.h"
#include "store/settings_store.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Never outlive the test that started us.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::uint32_t round = 0;
  if (std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), round).ec != std::errc{}) return 2;

  varnel::StderrLog log;
  varnel::QSettingsProfile profile(QString::fromLocal8Bit(argv[1]), log);
  profile.removeLeftovers();  // as the program does at start
  varnel::SettingsStore store(profile);
  // Already in the hash form, so saveAll writes it as it is and does not spend time hashing.
  std::string password = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";
  // A cap in case the kill never comes.
  for (int i = 0; i < 5000; ++i, ++round) {
    varnel::StoredValues v;
    v.FmtTime = round;
    v.meter.ObsTime = v.meter.HangUpTime = v.meter.AdvTimeP = v.meter.AdvTimeI = round;
    v.meter.TotalTimeP = v.meter.TotalTimeI = round;
    v.period.ResetDay = v.period.ResetDayNext = round;
    v.Password = password;
    store.saveAll(v);
    store.saveWindowPos(static_cast<int>(round), -static_cast<int>(round));
    if (i == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
  return 0;
}
