/*
 * Writes a line and its newline to standard error, then flushes.
 */
#include "framework/error_log.h"

#include <cstdio>

namespace varnel {

void StderrLog::writeLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace varnel
