// The SQLite history on a real file in a temporary folder, and each fault it meets there.
#include "history/sqlite_history_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/fake_error_log.h"
#include "history/temp_folder.h"
#include "resources/strings.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// A phone session of exactly one minute: call(1000) runs from 1000 to 61000 with 60 seconds. Tests
// vary little but the start, so a stored record can be compared whole with a fresh call() of the
// same start.
SessionRecord call(std::int64_t startUtcMs, std::string connection = "isp") {
  return {LineKind::phone,
          startUtcMs,
          startUtcMs + 60'000,
          60,
          180,
          180,
          std::move(connection),
          LineSource::networkManager,
          SessionEnd::normal};
}

// A plain connection of our own to the file, as another program or copy would hold one.
class Raw {
 public:
  explicit Raw(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  // text() has finalized its statement by now; with one still open, sqlite3_close would refuse and
  // leave the connection, with its locks, behind.
  ~Raw() { sqlite3_close(db_); }
  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  // The first column of the first row. An SQL error, no row or a NULL all give an empty string, so
  // a failed query shows as a mismatch with the expected text.
  std::string text(const char* sql) {
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      // Copied before the finalize below, which frees SQLite's buffer. The pointer is null for an
      // SQL NULL, and a std::string must not be built from that.
      if (const auto* t = sqlite3_column_text(s, 0)) out = reinterpret_cast<const char*>(t);
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Read as binary, byte for byte; a file that cannot be opened gives an empty string.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The permission bits, with set-id and sticky. A missing file gives 0, which matches none of the
// modes expected here.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

class SqliteHistoryTest : public testing::Test {
 protected:
  // Declared first because dir and path are built from it, and members are initialised in order of
  // declaration.
  TempFolder folder;
  std::string dir = folder.file("Quillfen/Varnel");
  std::string path = dir + "/history.sqlite3";
  FakeErrorLog log;

  // The files in the history's folder other than the history and its journal.
  std::vector<std::string> asides() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // The journal of a file moved aside may be moved with it; leaving it out keeps the count at
      // one for each spoilt history.
      if (name.starts_with("history.sqlite3.corrupt-") && !name.ends_with("-wal")) {
        names.push_back(e.path().string());
      }
    }
    return names;
  }
};

TEST_F(SqliteHistoryTest, NothingIsMadeBeforeTheFirstNeed) {
  SqliteHistoryStore store(path, log);
  EXPECT_FALSE(fs::exists(folder.file("Quillfen")));
  EXPECT_FALSE(store.isOpen());
  // Even a read opens the store, and so makes the folders and the file.
  EXPECT_TRUE(store.periods().empty());
  EXPECT_TRUE(store.isOpen());
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(SqliteHistoryTest, AnOwnerOnlyFileInWalWithItsSchemaVersion) {
  SqliteHistoryStore store(path, log);
  ASSERT_TRUE(store.addSession(call(1000), 20261201));
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(modeOf(folder.file("Quillfen")), 0700u);
  EXPECT_EQ(modeOf(path), 0600u);
  // Checked while the store is still open: SQLite removes the journal when the last connection
  // closes.
  EXPECT_EQ(modeOf(path + "-wal"), 0600u);
  Raw raw(path);
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.text("PRAGMA user_version"), std::to_string(SqliteHistoryStore::schemaVersion));
  EXPECT_EQ(raw.text("SELECT connection FROM sessions"), "isp");
}

TEST_F(SqliteHistoryTest, AWiderFileIsMadeOwnerOnly) {
  fs::create_directories(dir);
  // An empty file is a valid, empty database to SQLite, so only its mode needs mending here.
  std::ofstream(path).close();
  fs::permissions(path, fs::perms::all);
  SqliteHistoryStore store(path, log);
  ASSERT_TRUE(store.addSession(call(1000), 20261201));
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(SqliteHistoryTest, AFileOfVersionZeroIsBroughtUpToDate) {
  fs::create_directories(dir);
  {
    // Nothing sets user_version, so it stays at SQLite's default of 0. The table of another's
    // making must survive the upgrade.
    Raw raw(path);
    ASSERT_EQ(raw.exec("CREATE TABLE notes(x); INSERT INTO notes VALUES(7)"), SQLITE_OK);
  }
  SqliteHistoryStore store(path, log);
  ASSERT_TRUE(store.addSession(call(1000), 20261201));
  ASSERT_EQ(store.periods().size(), 1u);
  Raw raw(path);
  EXPECT_EQ(raw.text("PRAGMA user_version"), "1");
  EXPECT_EQ(raw.text("SELECT x FROM notes"), "7");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SqliteHistoryTest, ALaterSchemaIsReadButNeverWritten) {
  {
    SqliteHistoryStore store(path, log);
    ASSERT_TRUE(store.addSession(call(1000), 20261201));
  }
  {
    Raw raw(path);
    // Above schemaVersion, which is 1, with the tables left as they were, so the rows can still be
    // read.
    ASSERT_EQ(raw.exec("PRAGMA user_version=7"), SQLITE_OK);
  }
  SqliteHistoryStore store(path, log);
  const std::vector<PeriodRow> periods = store.periods();
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_EQ(store.sessions(periods[0].id), std::vector<SessionRecord>{call(1000)});
  EXPECT_TRUE(store.readOnly());
  EXPECT_FALSE(store.addSession(call(2000), 20261201));
  EXPECT_FALSE(store.closePeriod({20261201, 20261231, 0, 0, 0, 0, 20270101}));
  // Two writes were refused, yet only one line is logged.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(path), std::string::npos);
  Raw raw(path);
  EXPECT_EQ(raw.text("PRAGMA user_version"), "7");
  EXPECT_EQ(raw.text("SELECT COUNT(*) FROM sessions"), "1");
}

TEST_F(SqliteHistoryTest, ACorruptFileIsMovedAsideAndANewOneStarted) {
  struct Case {
    const char* what;
    void (*spoil)(const std::string& path);
  };
  const Case cases[] = {
      {"no database at all",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(5000, 'x'); }},
      {"its pages overwritten",
       [](const std::string& p) {
         // Opened for reading and writing, since out alone would empty the file first.
         std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
         // Bytes 4096 to 12287 are overwritten. The database header at the start stays good, so
         // the damage lies further in than in the first case.
         f.seekp(4096);
         f << std::string(8192, '\xff');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a folder, so asides() cannot count the file the case before moved.
    fs::remove_all(dir);
    log.lines.clear();
    {
      // The store is closed before the spoiling: SQLite then folds the journal into the file, and
      // no journal is left to bring the good pages back.
      SqliteHistoryStore store(path, log);
      for (int i = 0; i < 200; ++i) ASSERT_TRUE(store.addSession(call(i * 1000), 20261201));
    }
    c.spoil(path);
    // Taken before the new store opens, to show that the file set aside is kept byte for byte.
    const std::string spoilt = contents(path);

    SqliteHistoryStore store(path, log);
    ASSERT_TRUE(store.addSession(call(999'000), 20261201));
    const std::vector<std::string> moved = asides();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(contents(moved[0]), spoilt);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(moved[0]), std::string::npos);
    const std::vector<PeriodRow> periods = store.periods();
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(store.sessions(periods[0].id), std::vector<SessionRecord>{call(999'000)});
    EXPECT_EQ(Raw(path).text("PRAGMA integrity_check"), "ok");
  }
}

TEST_F(SqliteHistoryTest, ALockedFileFailsTheWriteAfterTheBusyTimeoutOnly) {
  SqliteHistoryStore store(path, log);
  ASSERT_TRUE(store.addSession(call(1000), 20261201));
  Raw other(path);
  // Takes the write lock at once; a plain BEGIN would hold none until its first statement.
  ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);

  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(store.addSession(call(2000), 20261201));
  // A wait without end would hang the monitor; the bound is generous, the timeout is 250 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_FALSE(store.addSession(call(3000), 20261201));
  // A reader does not wait for the writer.
  EXPECT_EQ(store.periods().size(), 1u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(strings::CauseLockBusy), std::string::npos);

  ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
  // The same store writes again once the lock is gone. The sessions refused meanwhile are not kept
  // for later: only 1000 and 4000 are found below.
  ASSERT_TRUE(store.addSession(call(4000), 20261201));
  EXPECT_EQ(store.sessions(store.periods()[0].id),
            (std::vector<SessionRecord>{call(1000), call(4000)}));
}

TEST_F(SqliteHistoryTest, AnUnwritablePlaceFailsQuietlyAfterOneLine) {
  // Where the folder should be there is a file, which no permission (nor root) gets around.
  fs::create_directories(folder.file("Quillfen"));
  std::ofstream(dir).close();
  SqliteHistoryStore store(path, log);
  EXPECT_FALSE(store.addSession(call(1000), 20261201));
  EXPECT_FALSE(store.addCorrection({LineKind::net, 1000, 60, 0}, 20261201));
  EXPECT_TRUE(store.periods().empty());
  // Three calls fail, a read among them, and share one line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(path), std::string::npos);
}

TEST_F(SqliteHistoryTest, NoRoomToWriteFailsTheWriteAndKeepsTheFileWhole) {
  SqliteHistoryStore store(path, log);
  ASSERT_TRUE(store.addSession(call(1000), 20261201));

  // No file may grow past its present size, so the journal has no room, as on a full disk
  // (SQLite tells it as a failed write here, where a full disk gives SQLITE_FULL).
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Growing past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write fail with an error instead.
  const auto old = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privilege. The journal may
  // grow by 1024 bytes, far less than the 256 KiB name needs.
  small.rlim_cur = static_cast<rlim_t>(fs::file_size(path + "-wal") + 1024);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are kept and checked after the limit is lifted, as it holds for the whole process,
  // and a failed check must not return with it still in place.
  const bool stored = store.addSession(call(2000, std::string(256 * 1024, 'n')), 20261201);
  const bool storedAgain = store.addSession(call(3000, std::string(256 * 1024, 'n')), 20261201);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old);

  EXPECT_FALSE(stored);
  EXPECT_FALSE(storedAgain);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(path), std::string::npos);
  ASSERT_TRUE(store.addSession(call(4000), 20261201));
  EXPECT_EQ(store.sessions(store.periods()[0].id),
            (std::vector<SessionRecord>{call(1000), call(4000)}));
  EXPECT_EQ(Raw(path).text("PRAGMA integrity_check"), "ok");
}

TEST_F(SqliteHistoryTest, TwoCopiesOnOneFileBothKeepTheirSessions) {
  FakeErrorLog otherLog;
  SqliteHistoryStore one(path, log);
  SqliteHistoryStore two(path, otherLog);
  for (int i = 0; i < 20; ++i) {
    // Even numbers go to two and odd ones to one, ten sessions each, with both connections open
    // throughout.
    ASSERT_TRUE((i % 2 ? one : two).addSession(call(i * 1000), 20261201));
  }
  // The second store joins the period the first made rather than starting its own.
  ASSERT_EQ(one.periods().size(), 1u);
  EXPECT_EQ(two.sessions(one.periods()[0].id).size(), 20u);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(otherLog.lines.empty());
}

}  // namespace
}  // namespace varnel
