// The command numbers of the monitor window's buttons and of the tray menu.
#pragma once

#include <cstdint>

namespace varnel {

// Commands of the window and the tray menu.
namespace command {
inline constexpr std::uint32_t exit = 1;
inline constexpr std::uint32_t hideMonitor = 2;
inline constexpr std::uint32_t about = 16;
inline constexpr std::uint32_t settings = 1006;
inline constexpr std::uint32_t history = 1007;
inline constexpr std::uint32_t hangUpButton = 1018;
inline constexpr std::uint32_t showMonitor = 32771;
inline constexpr std::uint32_t connect = 32774;
inline constexpr std::uint32_t hangUpItem = 32775;
inline constexpr std::uint32_t advanced = 32780;
}  // namespace command

}  // namespace varnel
