// The usage history in one SQLite file, through SQLite's C library. Opened at the first call,
// never before (the library too), so a program that only sits idle never touches it. A fault
// of the file (locked, corrupt, unwritable, a full disk) fails the call and is told once per
// cause through the error log; a corrupt file is moved aside and a new one started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/error_log.h"
#include "history/history_store.h"

struct sqlite3;

namespace varnel {

class SqliteHistoryStore final : public HistoryStore {
 public:
  // The schema this build writes; a file of a later one is opened read-only.
  static constexpr int schemaVersion = 1;
  // The longest a write waits for another writer (another copy of the program).
  static constexpr int busyTimeoutMs = 250;

  SqliteHistoryStore(std::string path, ErrorLog& log);
  ~SqliteHistoryStore() override;
  SqliteHistoryStore(const SqliteHistoryStore&) = delete;
  SqliteHistoryStore& operator=(const SqliteHistoryStore&) = delete;

  bool addSession(const SessionRecord& session, DateKey runningStart) override;
  bool addCorrection(const Correction& correction, DateKey runningStart) override;
  bool closePeriod(const PeriodClose& close) override;
  std::vector<PeriodRow> periods() override;
  std::vector<SessionRecord> sessions(std::int64_t period) override;
  std::vector<Correction> corrections(std::int64_t period) override;

  // Whether the file was open when last asked, and whether a later schema made it read-only.
  bool isOpen() const { return db_ != nullptr; }
  bool readOnly() const { return readOnly_; }

 private:
  enum Cause : unsigned { locked, corrupt, unwritable, diskFull, other, causeCount };

  bool open();
  void close();
  // Runs `body` in one write transaction; a corrupt file is moved aside and the write tried
  // once more on a new one.
  template <typename Body>
  bool write(Body body);
  template <typename Body>
  bool read(Body body);
  bool migrate();
  // Sorts a failed SQLite result into its cause.
  static Cause causeOf(int result);
  void report(Cause cause, const std::string& detail);
  // Gives whether the file was moved.
  bool moveAside();
  std::int64_t runningPeriod(DateKey runningStart, int& result);

  std::string path_;
  ErrorLog& log_;
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool newerReported_ = false;
  bool reported_[causeCount] = {};
};

// $XDG_DATA_HOME/Quillfen/Varnel/history.sqlite3, by default under ~/.local/share.
std::string defaultHistoryPath();

}  // namespace varnel
