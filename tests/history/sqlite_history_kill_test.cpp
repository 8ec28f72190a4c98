// A writer killed at random moments leaves a whole file: every session stored once and whole,
// none half-written, and the next writer goes on from there.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "framework/fake_error_log.h"
#include "history/sqlite_history_store.h"
#include "history/temp_folder.h"
#include "kill_writer_process.h"

namespace varnel {
namespace {

constexpr int kKills = 20;

// The stored sessions' numbers, checked to be 0, 1, 2 ... each once and whole.
struct Stored {
  bool whole = true;
  std::uint32_t count = 0;
};

Stored read(const std::string& path) {
  FakeErrorLog log;
  SqliteHistoryStore store(path, log);
  Stored out;
  const std::vector<PeriodRow> periods = store.periods();
  out.whole = periods.size() == 1 && log.lines.empty();
  if (!out.whole) return out;
  for (const SessionRecord& s : store.sessions(periods[0].id)) {
    const std::int64_t n = s.startUtcMs / 1000;
    if (n != out.count || s.seconds != n || s.endUtcMs != 2 * s.startUtcMs || s.connection != "isp")
      out.whole = false;
    ++out.count;
  }
  return out;
}

std::string integrity(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

TEST(SqliteHistoryKill, EverySessionOnceAndWholeAfterEachKill) {
  TempFolder folder;
  const std::string path = folder.file("history.sqlite3");
  std::mt19937 random(23);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  std::uint32_t stored = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    {
      KillWriterProcess writer(VARNEL_HISTORY_KILL_WRITER, path, stored);
      ASSERT_TRUE(writer.waitReady());
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
      writer.kill();
    }
    EXPECT_EQ(integrity(path), "ok");
    const Stored now = read(path);
    ASSERT_TRUE(now.whole);
    // At least the one the writer said it stored; the next writer goes on from the last one.
    ASSERT_GT(now.count, stored);
    stored = now.count;
  }
}

}  // namespace
}  // namespace varnel
