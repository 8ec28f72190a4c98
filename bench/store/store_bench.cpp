// The profile writes that the monitor makes on its own thread, on the real QSettings file in a
// temporary folder (under $TMPDIR), and the cost of making and checking a password hash.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <string>

#include "framework/error_log.h"
#include "store/password.h"
#include "store/qsettings_profile.h"
#include "store/settings_store.h"

namespace varnel {
namespace {

// A profile file already holding a full set of values, as after the first run.
struct ProfileInTempDir {
  QTemporaryDir dir;
  StderrLog log;
  QSettingsProfile profile{dir.path() + QStringLiteral("/Quillfen/Varnel.conf"), log};
  SettingsStore store{profile};
  StoredValues values;

  ProfileInTempDir() {
    values.FmtTime = 2;
    values.Password = makePasswordValue("pass1234");
    values.meter.TotalTimeP = 3600;
    values.meter.TotalTimeI = 1800;
    store.saveAll(values);
    store.saveWindowPos(120, 80);
  }
};

void BM_SaveTotal(benchmark::State& state) {
  ProfileInTempDir p;
  for (auto _ : state) {
    ++p.values.meter.TotalTimeP;
    p.store.saveTotal(LineKind::phone, p.values.meter);
  }
}
BENCHMARK(BM_SaveTotal)->Unit(benchmark::kMillisecond);

// The password is already in the hash form, as at every settings OK after the first.
void BM_SaveAll(benchmark::State& state) {
  ProfileInTempDir p;
  for (auto _ : state) {
    ++p.values.meter.TotalTimeI;
    p.store.saveAll(p.values);
  }
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond);

void BM_LoadAll(benchmark::State& state) {
  ProfileInTempDir p;
  for (auto _ : state) {
    p.values.FmtTime = 0;
    p.store.loadAll(p.values);
    benchmark::DoNotOptimize(p.values.FmtTime);
  }
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

// Paid once per new or legacy plain password, at the next full save.
void BM_MakePasswordValue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(makePasswordValue("pass1234"));
}
BENCHMARK(BM_MakePasswordValue)->Unit(benchmark::kMillisecond);

// Paid at each password prompt.
void BM_CheckPasswordHash(benchmark::State& state) {
  const std::string stored = makePasswordValue("pass1234");
  for (auto _ : state) benchmark::DoNotOptimize(checkPassword("pass1234", stored));
}
BENCHMARK(BM_CheckPasswordHash)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel
