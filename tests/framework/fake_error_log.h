// An ErrorLog for tests: it keeps the lines it was given, in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/error_log.h"

namespace varnel {

class FakeErrorLog final : public ErrorLog {
 public:
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace varnel
