// Short messages for the user that nobody waits for: desktop notifications, never a modal box,
// and the line a session program writes to standard error for the journal.
#pragma once

#include <string_view>

namespace varnel {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows the message and returns at once; where it cannot be shown, nothing happens.
  virtual void notify(std::string_view summary, std::string_view body) = 0;
};

class ErrorLog {
 public:
  virtual ~ErrorLog() = default;
  virtual void writeLine(std::string_view line) = 0;
};

class StderrLog final : public ErrorLog {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace varnel
