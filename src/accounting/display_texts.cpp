/*
 * Renders durations and the watched kind's label into a string the caller owns. A format or target
 * outside the known values falls through to an empty default, so the caller's earlier text stays.
 */
#include "accounting/display_texts.h"

#include <cstdio>

#include "accounting/types.h"

namespace varnel {

namespace {

template <typename... Args>
void render(std::string& text, const char* pattern, Args... args) {
  char buffer[64];  // the longest rendering, of 2^32 - 1 in hours, takes 35 bytes
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // snprintf gives the length without the terminator, or a negative number on failure, which
  // leaves the text alone.
  if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
}

}  // namespace

void formatDuration(std::uint32_t format, std::uint32_t seconds, std::string& text) {
  switch (format) {
    case TimeFormat::seconds:
      render(text, strings::DurationSeconds, seconds);
      break;
    case TimeFormat::minutes:
      render(text, strings::DurationMinutes, seconds / 60, seconds % 60);
      break;
    case TimeFormat::hours:
      // The middle term groups from the left: 3725 seconds give 1 hour, 125 / 60 = 2 minutes and
      // 3725 % 60 = 5 seconds.
      render(text, strings::DurationHours, seconds / 3600, seconds % 3600 / 60, seconds % 60);
      break;
    default:
      break;
  }
}

void formatWatchTarget(std::uint32_t target, std::string& text) {
  switch (target) {
    case WatchTarget::none:
      text = strings::WatchNone;
      break;
    case WatchTarget::phone:
      text = strings::WatchPhone;
      break;
    case WatchTarget::net:
      text = strings::WatchNet;
      break;
    default:
      break;
  }
}

}  // namespace varnel
