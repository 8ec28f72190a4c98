// Short messages for the user that nobody waits for: desktop notifications, never a modal box.
#pragma once

#include <string_view>

namespace varnel {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows the message and returns at once; where it cannot be shown, nothing happens.
  virtual void notify(std::string_view summary, std::string_view body) = 0;
};

}  // namespace varnel
