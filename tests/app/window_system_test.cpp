#include "app/window_system.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(PreferredPlatform, X11FirstWhenNobodyChoseAndADisplayIsNamed) {
  struct Case {
    const char* qpa;
    const char* display;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {nullptr, ":0", "xcb;wayland"},   // XWayland on a Wayland desktop, or plain X11
      {"", ":1", "xcb;wayland"},        // set but empty counts as not set
      {"wayland", ":0", std::nullopt},  // the user's choice stands
      {"offscreen", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},  // no X server named: Qt's own default
      {nullptr, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preferredPlatform(c.qpa, c.display), c.chosen)
        << (c.qpa ? c.qpa : "(unset)") << " / " << (c.display ? c.display : "(unset)");
  }
}

}  // namespace
}  // namespace varnel
