// Messages to the user: modal, captioned with the application title, one OK button and the
// warning icon. show() returns once the user has dismissed the message.
#pragma once

#include <string_view>

namespace varnel {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void show(std::string_view text) = 0;
};

}  // namespace varnel
