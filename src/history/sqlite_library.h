// SQLite's C library, opened at its first need rather than linked: a program that never writes
// or shows its history never maps it (a quarter of a megabyte kept from the start otherwise).
// Only the functions the history file uses.
#pragma once

#include <sqlite3.h>

#include <string>

namespace varnel {

struct SqliteLibrary {
  decltype(&sqlite3_open_v2) open_v2;
  decltype(&sqlite3_close_v2) close_v2;
  decltype(&sqlite3_extended_result_codes) extended_result_codes;
  decltype(&sqlite3_busy_timeout) busy_timeout;
  decltype(&sqlite3_exec) exec;
  decltype(&sqlite3_prepare_v2) prepare_v2;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_bind_int64) bind_int64;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_column_int64) column_int64;
  decltype(&sqlite3_column_text) column_text;
  decltype(&sqlite3_column_bytes) column_bytes;
  decltype(&sqlite3_last_insert_rowid) last_insert_rowid;
  decltype(&sqlite3_errstr) errstr;
};

// The library, opened on the first call and kept for the run; null when it cannot be opened
// or lacks one of the functions.
const SqliteLibrary* sqliteLibrary();
// The loader's reason, when sqliteLibrary() gives null.
const std::string& sqliteLibraryError();

}  // namespace varnel
