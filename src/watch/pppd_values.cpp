/*
 * Turns text and netlink bytes into values, and packs a process's identity into a handle. The text
 * readers cut out the piece they need as a view and pass numeric ones to number(), where all
 * digits are converted. The name in parseStat()'s result and the peer from peerOf() point into the
 * caller's buffer, which must outlive them. No state is kept between calls, so the order of calls
 * is free.
 */
#include "watch/pppd_values.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace varnel::pppd {

namespace {

// Reads the digits at the start and ignores what follows, so "12 kB" gives 12. Leading blanks,
// empty text or a value too large for Int give nothing.
template <class Int>
std::optional<Int> number(std::string_view text, int base = 10) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The field that starts `index` spaces after the start of `text`.
std::string_view field(std::string_view text, unsigned index) {
  // Each single space ends a field, so two in a row enclose an empty one. In "S 1 7", index 2
  // drops "S " and "1 " and leaves "7".
  for (unsigned i = 0; i < index; ++i) {
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return {};
    text.remove_prefix(space + 1);
  }
  return text.substr(0, text.find(' '));
}

// The fields of a line of /proc/<pid>/status after its key (as "\nTgid:"), or empty.
std::string_view statusFields(std::string_view status, std::string_view key) {
  // The newline that begins the key ties the match to the start of a line; a key on the very first
  // line is therefore not found.
  const auto at = status.find(key);
  if (at == std::string_view::npos) return {};
  status.remove_prefix(at + key.size());
  return status.substr(0, status.find('\n'));
}

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<ProcessStat> parseStat(std::string_view text) {
  // "pid (name) state ppid ..."; the name may hold spaces and parentheses itself, so it ends at
  // the last parenthesis of the line.
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
      close + 2 >= text.size()) {
    return std::nullopt;
  }
  // Skips the parenthesis and the space after it; the check above keeps rest[0] in range. "7 (a)
  // b) S 1" gives the name "a) b" and the rest "S 1".
  const std::string_view rest = text.substr(close + 2);
  // Counted from the state: the start time is the 22nd field of the line, the state the 3rd.
  const auto startTime = number<std::uint64_t>(field(rest, 19));
  if (!startTime) return std::nullopt;
  return ProcessStat{text.substr(open + 1, close - open - 1), rest[0], *startTime};
}

bool hasEnded(const ProcessStat& stat) {
  return stat.state == 'Z' || stat.state == 'X';
}

bool isPppd(const ProcessStat& stat) {
  return stat.name == "pppd";
}

bool loadsNetworkManagerPlugin(std::string_view commandLine) {
  constexpr std::string_view Plugin = "nm-pppd-plugin.so";
  bool afterPlugin = false;
  while (!commandLine.empty()) {
    const auto end = commandLine.find('\0');
    const std::string_view argument = commandLine.substr(0, end);
    // Without a slash, rfind() gives npos and npos + 1 wraps to 0, so a bare file name is compared
    // whole.
    if (afterPlugin && argument.substr(argument.rfind('/') + 1) == Plugin) return true;
    afterPlugin = argument == "plugin";
    // The last argument may lack its NUL. Going on would remove npos + 1, that is 0, bytes and
    // loop forever.
    if (end == std::string_view::npos) break;
    commandLine.remove_prefix(end + 1);
  }
  return false;
}

std::string_view peerOf(std::string_view commandLine) {
  std::string_view peer;
  bool afterCall = false;
  // The first argument is the program itself.
  for (bool program = true; !commandLine.empty(); program = false) {
    const auto end = commandLine.find('\0');
    const std::string_view argument = commandLine.substr(0, end);
    if (afterCall) peer = argument;
    // An argument taken as the peer is not read as an option too: "pppd call call x" gives "call",
    // not "x".
    afterCall = !program && !afterCall && argument == "call";
    if (end == std::string_view::npos) break;
    commandLine.remove_prefix(end + 1);
  }
  return peer;
}

std::optional<pid_t> parseThreadGroup(std::string_view status) {
  return number<pid_t>(skipBlanks(statusFields(status, "\nTgid:")));
}

std::optional<uid_t> parseEffectiveUid(std::string_view status) {
  // Real, effective, saved and file-system IDs, separated by tabs.
  const std::string_view ids = skipBlanks(statusFields(status, "\nUid:"));
  const auto gap = ids.find_first_of(" \t");
  if (gap == std::string_view::npos) return std::nullopt;
  return number<uid_t>(skipBlanks(ids.substr(gap)));
}

std::optional<pid_t> parseLastPid(std::string_view loadavg) {
  while (loadavg.ends_with('\n')) loadavg.remove_suffix(1);
  return number<pid_t>(loadavg.substr(loadavg.rfind(' ') + 1));
}

std::optional<pid_t> parsePidFile(std::string_view text) {
  const auto pid = number<pid_t>(text.substr(0, text.find('\n')));
  // No process to be signalled has such a PID: kill() takes 0 and most negative numbers as process
  // groups.
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

std::optional<bool> interfaceUp(std::string_view text) {
  // from_chars() knows no 0x prefix: it would read the 0, stop at the x and report the interface
  // down. "0x1003" becomes 1003, whose lowest bit is set, so up.
  if (text.starts_with("0x")) text.remove_prefix(2);
  const auto flags = number<std::uint32_t>(text.substr(0, text.find('\n')), 16);
  if (!flags) return std::nullopt;
  return (*flags & 0x1U) != 0;  // IFF_UP
}

bool tellsOfPppInterface(std::string_view datagram) {
  while (datagram.size() >= NLMSG_HDRLEN) {
    nlmsghdr header;
    std::memcpy(&header, datagram.data(), sizeof header);
    // A length below the header's could keep the loop from advancing, and one beyond the datagram
    // would lead reads past its end.
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > datagram.size()) return false;
    if ((header.nlmsg_type == RTM_NEWLINK || header.nlmsg_type == RTM_DELLINK) &&
        header.nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg))) {
      ifinfomsg link;
      std::memcpy(&link, datagram.data() + NLMSG_HDRLEN, sizeof link);
      if (link.ifi_type == ARPHRD_PPP) return true;
    }
    // Messages start on 4-byte boundaries, but the last may come unpadded: with length 33 and 33
    // bytes left, the aligned 36 is cut to 33.
    datagram.remove_prefix(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size()));
  }
  return false;
}

// The PID fills the low 22 bits and the start time those above: start 5 and PID 7 give 5 * 4194304
// + 7 = 20971527. A larger PID would spill into the start time.
ConnectionHandle handleOf(pid_t pid, std::uint64_t startTime) {
  return (startTime << PidBits) | static_cast<std::uint32_t>(pid);
}

pid_t pidOf(ConnectionHandle handle) {
  return static_cast<pid_t>(handle & ((ConnectionHandle{1} << PidBits) - 1));
}

std::uint64_t startTimeOf(ConnectionHandle handle) {
  return handle >> PidBits;
}

}  // namespace varnel::pppd
