#include "watch/interface_counters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace varnel {

namespace {

// The counter's file holds its decimal value and a newline.
std::optional<std::uint64_t> readCounter(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[32];
  ssize_t n;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  const char* end = text + n;
  if (end[-1] == '\n') --end;
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc{} || stop != end || stop == text) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ByteCounters> SysfsInterfaceCounters::read(const std::string& interface) {
  // A name is one entry of class/net, never a way out of it.
  if (interface.empty() || interface == "." || interface == ".." ||
      interface.find('/') != std::string::npos) {
    return std::nullopt;
  }
  const std::string dir = sysRoot_ + "/class/net/" + interface + "/statistics/";
  const auto rx = readCounter(dir + "rx_bytes");
  const auto tx = readCounter(dir + "tx_bytes");
  if (!rx || !tx) return std::nullopt;
  return ByteCounters{*rx, *tx};
}

}  // namespace varnel
