// MessageBox on Qt Widgets.
#pragma once

#include <string_view>

#include "framework/message_box.h"

namespace varnel {

// Owned by the window that is active when the message comes, or by none; blocks the
// application's windows until it is dismissed while timers and posted events go on.
class QtMessageBox final : public MessageBox {
 public:
  void show(std::string_view text) override;
};

}  // namespace varnel
