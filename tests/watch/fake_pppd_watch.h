// A pppd watch the test fires by hand, for the pppd backend's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "watch/pppd_remote_access.h"

namespace varnel::test {

class FakePppdWatch final : public PppdWatch {
 public:
  explicit FakePppdWatch(bool available = true) : available_(available) {}

  bool watch(const PppdWatchPaths& paths, std::function<void(bool watching)> changed) override {
    watched = paths;
    changed_ = std::move(changed);
    return available_;
  }
  // What the real watch does on news: a program installed, removed or run, a file of pppd's
  // made or removed, a ppp interface's change; or a directory gone.
  void fire(bool watching = true) { changed_(watching); }

  PppdWatchPaths watched;

 private:
  bool available_;
  std::function<void(bool)> changed_;
};

}  // namespace varnel::test
