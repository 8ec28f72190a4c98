// A MessageBox for tests: records every text shown, in order. `whileOpen`, when set, runs
// inside show(), where the real box would run its nested event loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/message_box.h"

namespace varnel {

class FakeMessageBox final : public MessageBox {
 public:
  void show(std::string_view text) override {
    shown.emplace_back(text);
    if (whileOpen) whileOpen();
  }

  std::vector<std::string> shown;
  std::function<void()> whileOpen;
};

}  // namespace varnel
