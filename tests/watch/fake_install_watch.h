// An install watch the test fires by hand, for the pppd backend's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "watch/pppd_remote_access.h"

namespace varnel::test {

class FakeInstallWatch final : public InstallWatch {
 public:
  explicit FakeInstallWatch(bool available = true) : available_(available) {}

  bool watch(const std::vector<std::string>& programs,
             std::function<void(bool watching)> changed) override {
    watched = programs;
    changed_ = std::move(changed);
    return available_;
  }
  // What the real watch does when a program appears or goes, or its directory does.
  void fire(bool watching = true) { changed_(watching); }

  std::vector<std::string> watched;

 private:
  bool available_;
  std::function<void(bool)> changed_;
};

}  // namespace varnel::test
