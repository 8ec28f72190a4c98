/*
 * Loads SQLite's C library at run time and gives its functions out as one table of typed pointers.
 * The first call of either accessor runs the load, and both read the one static result it leaves,
 * so a failed load is not tried again in the same run. The table is given out only when every
 * function named in load() was found; otherwise the result holds the error text instead.
 */
#include "history/sqlite_library.h"

#include <dlfcn.h>

#include <optional>

namespace varnel {

namespace {

// The run-time name of the library of the sqlite3.h we build against.
constexpr const char* kLibraryName = "libsqlite3.so.0";

struct Loaded {
  std::optional<SqliteLibrary> library;
  std::string error;
};

// dlerror() clears its message as it is read, so a second call for the same failure would give
// just the library's name.
std::string lastError() {
  const char* error = dlerror();
  return error != nullptr ? error : kLibraryName;
}

template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

Loaded load() {
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {std::nullopt, lastError()};
  SqliteLibrary l{};
  // The chain stops at the first name not found, so lastError() below tells of that one.
  const bool found =
      find(handle, "sqlite3_open_v2", l.open_v2) && find(handle, "sqlite3_close_v2", l.close_v2) &&
      find(handle, "sqlite3_extended_result_codes", l.extended_result_codes) &&
      find(handle, "sqlite3_busy_timeout", l.busy_timeout) &&
      find(handle, "sqlite3_exec", l.exec) && find(handle, "sqlite3_prepare_v2", l.prepare_v2) &&
      find(handle, "sqlite3_finalize", l.finalize) &&
      find(handle, "sqlite3_bind_int64", l.bind_int64) &&
      find(handle, "sqlite3_bind_text", l.bind_text) && find(handle, "sqlite3_step", l.step) &&
      find(handle, "sqlite3_column_int64", l.column_int64) &&
      find(handle, "sqlite3_column_text", l.column_text) &&
      find(handle, "sqlite3_column_bytes", l.column_bytes) &&
      find(handle, "sqlite3_last_insert_rowid", l.last_insert_rowid) &&
      find(handle, "sqlite3_errstr", l.errstr);
  if (!found) {
    // Taken before dlclose(), which may replace the loader's message.
    std::string error = lastError();
    dlclose(handle);
    return {std::nullopt, error};
  }
  // Kept open for the run: the functions are used until the program ends.
  return {l, {}};
}

const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

}  // namespace

const SqliteLibrary* sqliteLibrary() {
  return loaded().library ? &*loaded().library : nullptr;
}

const std::string& sqliteLibraryError() {
  return loaded().error;
}

}  // namespace varnel
