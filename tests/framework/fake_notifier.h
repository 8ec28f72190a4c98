// A Notifier and an ErrorLog for tests: each records what it was given, in order. With a shared
// log the notifier also writes "notify <summary>" there, among the other calls of a test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/notifier.h"

namespace varnel {

struct Notice {
  std::string summary;
  std::string body;
  bool operator==(const Notice&) const = default;
};

class FakeNotifier final : public Notifier {
 public:
  FakeNotifier() = default;
  explicit FakeNotifier(std::vector<std::string>& sharedLog) : log_(&sharedLog) {}
  void notify(std::string_view summary, std::string_view body) override {
    shown.push_back({std::string(summary), std::string(body)});
    if (log_) log_->push_back("notify " + std::string(summary));
  }
  std::vector<Notice> shown;

 private:
  std::vector<std::string>* log_ = nullptr;
};

class FakeErrorLog final : public ErrorLog {
 public:
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace varnel
