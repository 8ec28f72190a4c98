// A Notifier for tests: it records what it was given, in order. With a shared log it also
// writes "notify <summary>" there, among the other calls of a test. The ErrorLog's fake comes
// along, as the notices' tests use both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/fake_error_log.h"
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

}  // namespace varnel
