// Lines for an administrator on standard error: the journal, for a session program.
#pragma once

#include <string_view>

namespace varnel {

class ErrorLog {
 public:
  virtual ~ErrorLog() = default;
  // One line, without its newline.
  virtual void writeLine(std::string_view line) = 0;
};

class StderrLog final : public ErrorLog {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace varnel
