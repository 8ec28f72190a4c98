// Menu 132: the pop-up that the tray icon opens, as plain data. An entry with command 0 is a
// separator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "resources/strings.h"

namespace varnel {

inline constexpr std::uint32_t TrayMenuId = 132;

// Commands of the menu; the monitor window's buttons and system menu send some of them too.
inline constexpr std::uint32_t IdOk = 1;  // exit
inline constexpr std::uint32_t IdAbout = 16;
inline constexpr std::uint32_t IdSettings = 1006;
inline constexpr std::uint32_t IdShowMonitor = 32771;
inline constexpr std::uint32_t IdConnect = 32774;
inline constexpr std::uint32_t IdHangUp = 32775;

struct MenuItem {
  std::uint32_t command;  // 0: separator
  std::string_view text;
};

inline constexpr std::array<MenuItem, 10> TrayMenu{{
    {IdShowMonitor, strings::MenuShowMonitor},
    {0, {}},
    {IdSettings, strings::MenuSettings},
    {0, {}},
    {IdAbout, strings::MenuAbout},
    {0, {}},
    {IdConnect, strings::MenuConnect},
    {IdHangUp, strings::MenuHangUp},
    {0, {}},
    {IdOk, strings::MenuExit},
}};

}  // namespace varnel
