// Test helper: stores sessions through the real history file in a loop until it is killed.
// Usage: history_kill_writer FILE FIRST. Session n starts at n seconds after 1970 and lasts n
// seconds, so a reader can tell each one and see that it is whole. Prints "ready" once the
// first is stored.
#include <signal.h>
#include <sys/prctl.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/error_log.h"
#include "history/sqlite_history_store.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Never outlive the test that started us.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::uint32_t n = 0;
  if (std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), n).ec != std::errc{}) return 2;

  varnel::StderrLog log;
  varnel::SqliteHistoryStore store(argv[1], log);
  // A cap in case the kill never comes.
  for (int i = 0; i < 20000; ++i, ++n) {
    const std::int64_t start = std::int64_t{n} * 1000;
    const varnel::SessionRecord s{varnel::LineKind::phone,
                                  start,
                                  start + std::int64_t{n} * 1000,
                                  n,
                                  n,
                                  1,
                                  "isp",
                                  varnel::LineSource::networkManager,
                                  varnel::SessionEnd::normal};
    if (!store.addSession(s, 20261201)) return 1;
    if (i == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
  return 0;
}
