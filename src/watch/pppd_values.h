// Reading the kernel's and pppd's small text files, and the handles of pppd links. No I/O here:
// each reader takes a file's text and returns nothing for text it does not understand.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "watch/remote_access.h"

namespace varnel::pppd {

// What a process's /proc/<pid>/stat says of it.
struct ProcessStat {
  std::string_view name;    // the program's name, at most 15 bytes; a view into the text read
  char state = 0;           // R, S, D, Z, ...
  std::uint64_t startTime;  // clock ticks after boot: unlike the PID, it never wraps
};

std::optional<ProcessStat> parseStat(std::string_view text);

// The process has ended and only waits to be reaped.
bool hasEnded(const ProcessStat& stat);
bool isPppd(const ProcessStat& stat);

// Whether a command line (its arguments separated by NUL bytes) loads NetworkManager's plugin,
// the channel through which NetworkManager follows a link it started, and lists as its own.
bool loadsNetworkManagerPlugin(std::string_view commandLine);

// The peer a command line dials: the argument after its last `call` (pppd reads every call's
// options, the last one's after the others); empty where there is none.
std::string_view peerOf(std::string_view commandLine);

// The process a task belongs to: the Tgid line of /proc/<pid>/status. A thread's differs from
// its own ID.
std::optional<pid_t> parseThreadGroup(std::string_view status);

// The effective user ID of a process: the second field of the Uid line of /proc/<pid>/status.
// A real pppd runs as root whoever started it (it is setuid root), so it tells pppd from a
// program that only took its name.
std::optional<uid_t> parseEffectiveUid(std::string_view status);

// The PID the kernel handed out last: the last field of /proc/loadavg.
std::optional<pid_t> parseLastPid(std::string_view loadavg);

// The PID in a pid file: a decimal number on the first line.
std::optional<pid_t> parsePidFile(std::string_view text);

// /sys/class/net/<interface>/flags, in hexadecimal: whether IFF_UP is set.
std::optional<bool> interfaceUp(std::string_view text);

// Whether a datagram of rtnetlink's link messages tells of a ppp interface appearing, changing or
// going.
bool tellsOfPppInterface(std::string_view datagram);

// A process is named by its start time and its PID together, so that a PID the kernel hands out
// again never names the old process. PIDs stay below 2^22 (the kernel's PID_MAX_LIMIT), and
// 41 bits of start time last centuries, so the top bit stays free for a merged view's tag.
inline constexpr unsigned PidBits = 22;
ConnectionHandle handleOf(pid_t pid, std::uint64_t startTime);
pid_t pidOf(ConnectionHandle handle);
std::uint64_t startTimeOf(ConnectionHandle handle);

}  // namespace varnel::pppd
