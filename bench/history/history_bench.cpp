// Opening the history window reads the periods and the calls it shows: here a year of them, and
// every call (as a CSV of all of them does), from a file of 100,000 sessions over ten years in
// a temporary folder (under $TMPDIR). Each round opens the file anew, as a first look does.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/error_log.h"
#include "history/sqlite_history_store.h"

namespace varnel {
namespace {

constexpr int kSessions = 100'000;
constexpr int kPeriods = 120;

class HistoryFile {
 public:
  HistoryFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnel-history-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    path_ = dir_ + "/history.sqlite3";
    fill();
  }
  ~HistoryFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  // The periods through the store, then the sessions in one transaction: a write per session
  // would take minutes and measure nothing of interest.
  void fill() {
    StderrLog log;
    {
      SqliteHistoryStore store(path_, log);
      for (int p = 0; p < kPeriods; ++p) {
        const std::uint32_t year = 2017 + static_cast<std::uint32_t>(p) / 12;
        const std::uint32_t month = 1 + static_cast<std::uint32_t>(p) % 12;
        const DateKey start = year * 10000 + month * 100 + 1;
        const DateKey next = month == 12 ? (year + 1) * 10000 + 101 : start + 100;
        store.closePeriod({start, next - 1, 36000, 30000, 36000, WatchTarget::phone, next});
      }
    }
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* add = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO sessions(period, kind, start_utc_ms, end_utc_ms, seconds, "
                       "rounded, unit, connection, source, ended) VALUES(?,?,?,?,?,?,?,?,0,0)",
                       -1, &add, nullptr);
    const std::int64_t first = 1'483'228'800'000;  // 2017-01-01T00:00:00Z
    const std::int64_t spacing = 315'360'000'000 / kSessions;
    for (int i = 0; i < kSessions; ++i) {
      const std::int64_t start = first + i * spacing;
      sqlite3_bind_int64(add, 1, 1 + i * kPeriods / kSessions);
      sqlite3_bind_int64(add, 2, i % 2);
      sqlite3_bind_int64(add, 3, start);
      sqlite3_bind_int64(add, 4, start + 600'000);
      sqlite3_bind_int64(add, 5, 600);
      sqlite3_bind_int64(add, 6, 720);
      sqlite3_bind_int64(add, 7, 180);
      sqlite3_bind_text(add, 8, "プロバイダ", -1, SQLITE_STATIC);
      sqlite3_step(add);
      sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  std::string dir_;
  std::string path_;
};

void BM_OpenAYearOfCalls(benchmark::State& state) {
  HistoryFile file;
  StderrLog log;
  for (auto _ : state) {
    SqliteHistoryStore store(file.path(), log);
    const std::vector<PeriodRow> periods = store.periods();
    std::size_t calls = 0;
    for (std::size_t p = 0; p < 12 && p < periods.size(); ++p) {
      calls += store.sessions(periods[p].id).size();
    }
    benchmark::DoNotOptimize(calls);
    state.counters["calls"] = static_cast<double>(calls);
  }
}
BENCHMARK(BM_OpenAYearOfCalls)->Unit(benchmark::kMillisecond);

void BM_ReadEveryCall(benchmark::State& state) {
  HistoryFile file;
  StderrLog log;
  for (auto _ : state) {
    SqliteHistoryStore store(file.path(), log);
    std::size_t calls = 0;
    for (const PeriodRow& p : store.periods()) calls += store.sessions(p.id).size();
    benchmark::DoNotOptimize(calls);
    state.counters["calls"] = static_cast<double>(calls);
  }
}
BENCHMARK(BM_ReadEveryCall)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel
