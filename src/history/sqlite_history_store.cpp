/*
 * Keeps the usage history in an SQLite file: periods, and the sessions and corrections that belong
 * to them. Each public operation goes through write() or read(), which open the file on demand,
 * run a body that returns an SQLite result code, and turn a failure into a log line or a fresh
 * start. A damaged file is renamed and an empty one takes its place. The handle `db_` is shared by
 * all of them; it is null whenever the store is closed, and open() relies on that. New entries go
 * to the period without an end date, which closePeriod ends and replaces.
 */
#include "history/sqlite_history_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "base/text.h"
#include "history/sqlite_library.h"
#include "resources/strings.h"
#include "store/write_failure.h"

namespace varnel {

namespace {

// Each step takes the schema from the version before it to its own; a file is brought up to
// date step by step in one transaction.
struct Migration {
  int version;
  const char* sql;
};
constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE periods("
     " id INTEGER PRIMARY KEY,"
     " start_date INTEGER NOT NULL,"
     " end_date INTEGER,"  // NULL while running
     " total_phone INTEGER NOT NULL DEFAULT 0,"
     " total_net INTEGER NOT NULL DEFAULT 0,"
     " limit_seconds INTEGER NOT NULL DEFAULT 0,"
     " watched INTEGER NOT NULL DEFAULT 0,"
     " limit_cut INTEGER NOT NULL DEFAULT 0);"
     "CREATE TABLE sessions("
     " id INTEGER PRIMARY KEY,"
     " period INTEGER NOT NULL REFERENCES periods(id),"
     " kind INTEGER NOT NULL,"
     " start_utc_ms INTEGER NOT NULL,"
     " end_utc_ms INTEGER NOT NULL,"
     " seconds INTEGER NOT NULL,"
     " rounded INTEGER NOT NULL,"
     " unit INTEGER NOT NULL,"
     " connection TEXT NOT NULL,"
     " source INTEGER NOT NULL,"
     " ended INTEGER NOT NULL);"
     "CREATE INDEX sessions_by_period ON sessions(period, start_utc_ms);"
     "CREATE TABLE corrections("
     " id INTEGER PRIMARY KEY,"
     " period INTEGER NOT NULL REFERENCES periods(id),"
     " at_utc_ms INTEGER NOT NULL,"
     " kind INTEGER NOT NULL,"
     " old_value INTEGER NOT NULL,"
     " new_value INTEGER NOT NULL);"},
};
// The last step must lead to schemaVersion, since migrate() stamps the file with that number after
// running the steps.
static_assert(kMigrations[std::size(kMigrations) - 1].version == SqliteHistoryStore::schemaVersion);

// The library's functions: open() finds them before it makes a handle, so every call on one
// has them.
const SqliteLibrary& sqlite() {
  return *sqliteLibrary();
}

// One prepared statement, finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves `stmt_` null. The later calls then do no work, finalising null is
    // harmless, and result() still tells the first error.
    result_ = sqlite().prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite().finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The first failure of preparing, binding or stepping; SQLITE_OK while there is none.
  int result() const { return result_; }

  Statement& bind(std::int64_t value) {
    // Parameters are numbered from 1, so calls to bind must follow the order of the question marks
    // in the SQL.
    keep(sqlite().bind_int64(stmt_, ++bound_, value));
    return *this;
  }
  Statement& bind(std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string need not outlive
    // the call.
    keep(sqlite().bind_text(stmt_, ++bound_, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  // Whether a row came; false at the end or on a failure.
  bool step() {
    // After a failed prepare or bind the statement is not run, so no row is written with a
    // parameter missing.
    if (result_ != SQLITE_OK) return false;
    const int r = sqlite().step(stmt_);
    if (r == SQLITE_ROW) return true;
    // SQLITE_DONE is not kept as an error: result() stays SQLITE_OK, which is how callers tell the
    // end of the rows from a failure.
    if (r != SQLITE_DONE) result_ = r;
    return false;
  }
  // Runs a statement that gives no rows; gives its result.
  int run() {
    step();
    return result_;
  }
  std::int64_t integer(int column) const { return sqlite().column_int64(stmt_, column); }
  std::uint32_t count(int column) const { return static_cast<std::uint32_t>(integer(column)); }
  std::string text(int column) const {
    // A NULL column gives a null pointer and becomes an empty string. The size is asked for after
    // the text, since column_bytes then counts the bytes of that same UTF-8 form.
    const auto* p = sqlite().column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite().column_bytes(stmt_, column)))
             : std::string();
  }

 private:
  void keep(int r) {
    // The first error wins, because those that follow it are mostly its consequences.
    if (result_ == SQLITE_OK && r != SQLITE_OK) result_ = r;
  }

  sqlite3_stmt* stmt_ = nullptr;
  int result_ = SQLITE_OK;
  int bound_ = 0;
};

int exec(sqlite3* db, const char* sql) {
  return sqlite().exec(db, sql, nullptr, nullptr, nullptr);
}

int userVersion(sqlite3* db, int& version) {
  Statement s(db, "PRAGMA user_version");
  // `version` is left as it was when the read fails, so callers set it beforehand and check the
  // result.
  if (s.step()) version = static_cast<int>(s.integer(0));
  return s.result();
}

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Makes the folder and any missing above it; those it makes are the owner's alone.
bool makeFolders(const std::string& folder) {
  struct stat st {};
  // Something other than a folder at this path sets ENOTDIR, because open() builds its message
  // from errno.
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  if (errno != ENOENT) return false;
  const std::string parent = parentOf(folder);
  // Parents come first, as mkdir makes one level. The comparison ends the recursion at ".", which
  // is its own parent.
  if (parent != folder && !makeFolders(parent)) return false;
  // EEXIST counts as success: another process may have made the folder since the stat.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file is made by us, owner-only, before SQLite opens it: SQLite gives its journal files
// the database's own permissions.
bool makeOwnerOnlyFile(const std::string& path) {
  // Without O_EXCL an existing database is opened and left intact. O_NOFOLLOW refuses a symbolic
  // link as the last part of the path.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open applies to a new file alone; this also narrows one that was already
  // there.
  const bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

LineKind kindOf(std::int64_t v) {
  // A stored number other than 1 reads as phone. numberOf writes the same two values, so both must
  // change together.
  return v == 1 ? LineKind::net : LineKind::phone;
}
std::int64_t numberOf(LineKind kind) {
  return kind == LineKind::net ? 1 : 0;
}

}  // namespace

SqliteHistoryStore::SqliteHistoryStore(std::string path, ErrorLog& log)
    : path_(std::move(path)), log_(log) {}

SqliteHistoryStore::~SqliteHistoryStore() {
  close();
}

// May be called repeatedly. It must come before moveAside() and before a new attempt, since open()
// does nothing while a handle is set.
void SqliteHistoryStore::close() {
  if (db_ != nullptr) sqlite().close_v2(db_);
  db_ = nullptr;
}

bool SqliteHistoryStore::open() {
  // Every read and write calls this first. After a failure `db_` is null, so the next operation
  // tries again from the start.
  if (db_) return true;
  if (sqliteLibrary() == nullptr) {
    report(other, sqliteLibraryError());
    return false;
  }
  if (!makeFolders(parentOf(path_)) || !makeOwnerOnlyFile(path_)) {
    report(unwritable, failureCause(errno));
    return false;
  }
  readOnly_ = false;
  // There is no SQLITE_OPEN_CREATE, as the file was just made above. An empty file is a valid
  // database with user_version 0, so a new one goes through every migration.
  int result =
      sqlite().open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  int version = 0;
  if (result == SQLITE_OK) {
    sqlite().extended_result_codes(db_, 1);
    sqlite().busy_timeout(db_, busyTimeoutMs);
    // SQLite reads the file lazily: a file that is no database can open without an error and fails
    // at this first query.
    result = userVersion(db_, version);
  }
  if (result == SQLITE_OK && version > schemaVersion) {
    // Written by a later version: read what we know of it, and never write it back in an
    // older form.
    close();
    result = sqlite().open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (result == SQLITE_OK) sqlite().busy_timeout(db_, busyTimeoutMs);
    // write() gives up on this flag, while read() goes on working.
    readOnly_ = true;
    if (!newerReported_) log_.writeLine(formatMessage(strings::HistoryNewer, path_));
    newerReported_ = true;
  } else if (result == SQLITE_OK) {
    // WAL: a reader never waits for a writer, and a write cut short by a kill is rolled back
    // at the next open.
    result = exec(db_, "PRAGMA journal_mode=WAL");
    // migrate() has already closed and reported when it gives false, so nothing is left to do
    // here.
    if (result == SQLITE_OK && version < schemaVersion && !migrate()) return false;
  }
  if (result != SQLITE_OK) {
    const Cause cause = causeOf(result);
    // SQLite may hand out a handle even when opening fails, so it is released here too. The cause
    // is taken from the result code and does not need the handle.
    close();
    if (cause == corrupt && moveAside()) return open();
    report(cause, sqlite().errstr(result));
    return false;
  }
  return true;
}

bool SqliteHistoryStore::migrate() {
  // IMMEDIATE takes the write lock at the start, so the version read next cannot be changed by
  // another process before the commit.
  int result = exec(db_, "BEGIN IMMEDIATE");
  int version = 0;
  // Another copy may have brought the file up to date meanwhile.
  if (result == SQLITE_OK) result = userVersion(db_, version);
  for (const Migration& step : kMigrations) {
    // A file at version 0 runs all the steps, and one already up to date runs none. After a
    // failure the rest are skipped.
    if (result == SQLITE_OK && step.version > version) result = exec(db_, step.sql);
  }
  if (result == SQLITE_OK && version < schemaVersion) {
    const std::string set = "PRAGMA user_version=" + std::to_string(schemaVersion);
    result = exec(db_, set.c_str());
  }
  if (result == SQLITE_OK) result = exec(db_, "COMMIT");
  if (result == SQLITE_OK) return true;
  const Cause cause = causeOf(result);
  // Its result is ignored: if BEGIN itself failed there is nothing to roll back, and the first
  // error is the one to report.
  exec(db_, "ROLLBACK");
  close();
  if (cause == corrupt && moveAside()) return open();
  report(cause, sqlite().errstr(result));
  return false;
}

SqliteHistoryStore::Cause SqliteHistoryStore::causeOf(int result) {
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256 +
  // 5 and so counts as SQLITE_BUSY.
  switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return corrupt;
    case SQLITE_FULL:
      return diskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return unwritable;
    default:
      return other;
  }
}

void SqliteHistoryStore::report(Cause cause, const std::string& detail) {
  // Each cause is logged once in the life of this object, so a lasting fault does not add a line
  // for every session. `detail` is replaced below for the causes that have their own wording.
  if (reported_[cause]) return;
  reported_[cause] = true;
  std::string_view why = detail;
  if (cause == locked) why = strings::CauseLockBusy;
  if (cause == diskFull) why = strings::CauseDiskFull;
  log_.writeLine(formatMessage(strings::HistoryFailed, path_, why));
}

// Renames the damaged database so that the next open() starts an empty one. The handle must be
// closed before. A failure is reported here, so callers need not do it.
bool SqliteHistoryStore::moveAside() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::string aside = path_ + ".corrupt-" + date;
  // The first copy of a day ends in, say, ".corrupt-2026-12-01"; if that name is taken, "-2" is
  // tried next, then "-3".
  for (int n = 2; ::access(aside.c_str(), F_OK) == 0 && n < 100; ++n) {
    aside = path_ + ".corrupt-" + date + "-" + std::to_string(n);
  }
  // The journal goes with it: left behind, it would be played into the new file.
  ::rename((path_ + "-wal").c_str(), (aside + "-wal").c_str());
  ::unlink((path_ + "-shm").c_str());
  // The journal took the matching name above, so SQLite still finds it beside the renamed
  // database.
  if (::rename(path_.c_str(), aside.c_str()) != 0) {
    report(unwritable, failureCause(errno));
    return false;
  }
  log_.writeLine(formatMessage(strings::HistoryMovedAside, path_, aside));
  return true;
}

// Runs `body` in one transaction, so its statements take effect together or not at all. The body
// may run twice, the second time on a new file, so it must set up its own variables afresh and
// look up period ids again.
template <typename Body>
bool SqliteHistoryStore::write(Body body) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!open()) return false;
    if (readOnly_) return false;
    int result = exec(db_, "BEGIN IMMEDIATE");
    if (result == SQLITE_OK) result = body();
    if (result == SQLITE_OK) result = exec(db_, "COMMIT");
    if (result == SQLITE_OK) return true;
    // Only damage leads to a second attempt. Other failures are reported and the entry is not
    // stored.
    const Cause cause = causeOf(result);
    exec(db_, "ROLLBACK");
    if (cause != corrupt) {
      report(cause, sqlite().errstr(result));
      return false;
    }
    close();
    if (!moveAside()) return false;
  }
  return false;
}

// Runs `body` without a transaction of its own. There is no second attempt after damage, since the
// new file would have no rows to give.
template <typename Body>
bool SqliteHistoryStore::read(Body body) {
  if (!open()) return false;
  const int result = body();
  if (result == SQLITE_OK) return true;
  const Cause cause = causeOf(result);
  if (cause == corrupt) {
    close();
    moveAside();
  } else {
    report(cause, sqlite().errstr(result));
  }
  return false;
}

// Finds the open period or starts one at `runningStart`. Call it inside write(), whose lock keeps
// two processes from both adding one. `result` must come in as SQLITE_OK, as it is not touched
// when a period is found; the id counts only if it is still SQLITE_OK afterwards.
std::int64_t SqliteHistoryStore::runningPeriod(DateKey runningStart, int& result) {
  Statement find(db_, "SELECT id FROM periods WHERE end_date IS NULL ORDER BY id DESC LIMIT 1");
  if (find.step()) return find.integer(0);
  if ((result = find.result()) != SQLITE_OK) return 0;
  Statement add(db_, "INSERT INTO periods(start_date) VALUES(?)");
  result = add.bind(runningStart).run();
  return sqlite().last_insert_rowid(db_);
}

// The session joins whichever period is open at the time of the call, whatever its own dates, so
// one that belongs to an ending period must be added before closePeriod.
bool SqliteHistoryStore::addSession(const SessionRecord& s, DateKey runningStart) {
  return write([&] {
    int result = SQLITE_OK;
    const std::int64_t period = runningPeriod(runningStart, result);
    if (result != SQLITE_OK) return result;
    Statement add(db_,
                  "INSERT INTO sessions(period, kind, start_utc_ms, end_utc_ms, seconds, "
                  "rounded, unit, connection, source, ended) VALUES(?,?,?,?,?,?,?,?,?,?)");
    result = add.bind(period)
                 .bind(numberOf(s.kind))
                 .bind(s.startUtcMs)
                 .bind(s.endUtcMs)
                 .bind(s.seconds)
                 .bind(s.rounded)
                 .bind(s.unit)
                 .bind(s.connection)
                 .bind(static_cast<std::int64_t>(s.source))
                 .bind(static_cast<std::int64_t>(s.ended))
                 .run();
    // A session cut at the limit also marks its period, in the same transaction, so the mark
    // cannot be stored without the session.
    if (result != SQLITE_OK || s.ended != SessionEnd::limit) return result;
    Statement cut(db_, "UPDATE periods SET limit_cut = 1 WHERE id = ?");
    return cut.bind(period).run();
  });
}

bool SqliteHistoryStore::addCorrection(const Correction& c, DateKey runningStart) {
  return write([&] {
    int result = SQLITE_OK;
    const std::int64_t period = runningPeriod(runningStart, result);
    if (result != SQLITE_OK) return result;
    Statement add(db_,
                  "INSERT INTO corrections(period, at_utc_ms, kind, old_value, new_value) "
                  "VALUES(?,?,?,?,?)");
    return add.bind(period)
        .bind(c.atUtcMs)
        .bind(numberOf(c.kind))
        .bind(c.oldValue)
        .bind(c.newValue)
        .run();
  });
}

// Ends the open period and starts the next in one transaction, so a period without an end date
// remains afterwards.
bool SqliteHistoryStore::closePeriod(const PeriodClose& c) {
  return write([&] {
    Statement find(db_,
                   "SELECT id, start_date FROM periods WHERE end_date IS NULL "
                   "ORDER BY id DESC LIMIT 1");
    std::int64_t period = 0;
    if (find.step()) {
      // Makes a repeated call harmless: if the open period already starts on 20270101 and so does
      // `nextStart`, the reset was stored before.
      if (static_cast<DateKey>(find.integer(1)) == c.nextStart) return SQLITE_OK;  // done before
      period = find.integer(0);
    } else if (find.result() != SQLITE_OK) {
      return find.result();
    } else {
      // With no open period, one is added from `c.start`, so that the totals still have a row. An
      // open row keeps its own start date.
      Statement add(db_, "INSERT INTO periods(start_date) VALUES(?)");
      if (const int r = add.bind(c.start).run(); r != SQLITE_OK) return r;
      period = sqlite().last_insert_rowid(db_);
    }
    Statement end(db_,
                  "UPDATE periods SET end_date = ?, total_phone = ?, total_net = ?, "
                  "limit_seconds = ?, watched = ? WHERE id = ?");
    const int result = end.bind(c.end)
                           .bind(c.totalP)
                           .bind(c.totalI)
                           .bind(c.limit)
                           .bind(c.watched)
                           .bind(period)
                           .run();
    if (result != SQLITE_OK) return result;
    Statement next(db_, "INSERT INTO periods(start_date) VALUES(?)");
    return next.bind(c.nextStart).run();
  });
}

std::vector<PeriodRow> SqliteHistoryStore::periods() {
  std::vector<PeriodRow> rows;
  read([&] {
    // The NULL end of a running period becomes 0, the value PeriodRow::running() tests. The order
    // of the columns must match the fields of PeriodRow.
    Statement s(db_,
                "SELECT id, start_date, IFNULL(end_date, 0), total_phone, total_net, "
                "limit_seconds, watched, limit_cut FROM periods ORDER BY id DESC");
    while (s.step()) {
      rows.push_back({s.integer(0), s.count(1), s.count(2), s.count(3), s.count(4), s.count(5),
                      s.count(6), s.integer(7) != 0});
    }
    return s.result();
  });
  // The result of read() is not passed on: a store that cannot be opened gives an empty list, and
  // an error midway leaves the rows read so far.
  return rows;
}

std::vector<SessionRecord> SqliteHistoryStore::sessions(std::int64_t period) {
  std::vector<SessionRecord> rows;
  read([&] {
    // The id settles the order of sessions that start in the same millisecond. The index on period
    // and start time serves this query.
    Statement s(db_,
                "SELECT kind, start_utc_ms, end_utc_ms, seconds, rounded, unit, connection, "
                "source, ended FROM sessions WHERE period = ? ORDER BY start_utc_ms, id");
    s.bind(period);
    while (s.step()) {
      rows.push_back({kindOf(s.integer(0)), s.integer(1), s.integer(2), s.count(3), s.count(4),
                      s.count(5), s.text(6), static_cast<LineSource>(s.count(7)),
                      static_cast<SessionEnd>(s.count(8))});
    }
    return s.result();
  });
  return rows;
}

std::vector<Correction> SqliteHistoryStore::corrections(std::int64_t period) {
  std::vector<Correction> rows;
  read([&] {
    Statement s(db_,
                "SELECT kind, at_utc_ms, old_value, new_value FROM corrections "
                "WHERE period = ? ORDER BY at_utc_ms, id");
    s.bind(period);
    while (s.step()) rows.push_back({kindOf(s.integer(0)), s.integer(1), s.count(2), s.count(3)});
    return s.result();
  });
  return rows;
}

std::string defaultHistoryPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative or empty XDG_DATA_HOME is ignored, as the base directory rules ask, and the folder
  // under HOME is used instead.
  if (data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  return base + "/Quillfen/Varnel/history.sqlite3";
}

}  // namespace varnel
