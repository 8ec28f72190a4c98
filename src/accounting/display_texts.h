// How the monitor shows its state: durations in the three formats, the watched kind's label
// and the six texts of the monitor window.
#pragma once

#include <cstdint>
#include <string>

#include "resources/strings.h"

namespace varnel {

// Replaces `text` with `seconds` rendered in `format` (a TimeFormat); any other format value
// leaves `text` as it was.
void formatDuration(std::uint32_t format, std::uint32_t seconds, std::string& text);

// Replaces `text` with the label of `target` (a WatchTarget); any other value leaves it alone.
void formatWatchTarget(std::uint32_t target, std::string& text);

struct DisplayTexts {
  std::string phoneStatusText{strings::NotConnected};
  std::string netStatusText{strings::NoLine};
  std::string watchTargetText{strings::WatchNone};
  std::string phoneTimeText;
  std::string netTimeText;
  std::string limitTimeText;
};

}  // namespace varnel
