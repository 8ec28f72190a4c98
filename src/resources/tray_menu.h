// Menu 132: the pop-up that the tray icon opens, as plain data. An entry with command 0 is a
// separator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "resources/commands.h"
#include "resources/strings.h"

namespace varnel {

inline constexpr std::uint32_t TrayMenuId = 132;

struct MenuItem {
  std::uint32_t command;  // 0: separator
  std::string_view text;
};

inline constexpr std::array<MenuItem, 13> TrayMenu{{
    {command::showMonitor, strings::MenuShowMonitor},
    {0, {}},
    {command::settings, strings::MenuSettings},
    {command::advanced, strings::MenuAdvanced},
    {0, {}},
    {command::history, strings::MenuHistory},
    {0, {}},
    {command::about, strings::MenuAbout},
    {0, {}},
    {command::connect, strings::MenuConnect},
    {command::hangUpItem, strings::MenuHangUp},
    {0, {}},
    {command::exit, strings::MenuExit},
}};

}  // namespace varnel
