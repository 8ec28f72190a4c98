#include "app/window_system.h"

#include <cstdlib>

namespace varnel {

std::optional<std::string> preferredPlatform(const char* qpaPlatform, const char* display) {
  const auto set = [](const char* s) { return s != nullptr && *s != '\0'; };
  if (set(qpaPlatform) || !set(display)) return std::nullopt;
  // Qt tries them in turn: without a reachable X server the xcb plugin gives up cleanly.
  return "xcb;wayland";
}

void choosePlatform() {
  if (const auto platform =
          preferredPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"))) {
    setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
  }
}

}  // namespace varnel
