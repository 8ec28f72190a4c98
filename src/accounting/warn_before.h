// Warnings before the limit: which thresholds of `[Settings] WarnBefore` (seconds before the
// limit) the watched total has passed, each told once per period. Pure logic: the caller passes
// the meter, the tick and the connection flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "accounting/types.h"
#include "accounting/usage_meter.h"

namespace varnel {

// About ten minutes and one minute before the limit.
inline constexpr std::string_view DefaultWarnBefore = "600,60";

// The thresholds of a stored WarnBefore text: decimal seconds joined by commas, blanks around
// each allowed. Largest first, each once, zeros left out, so "0" and the empty text turn the
// warnings off. A text that cannot be read gives the thresholds of DefaultWarnBefore.
std::vector<std::uint32_t> parseWarnBefore(std::string_view text);

// Thresholds in seconds before an end, each told once until armed again.
class WarningThresholds {
 public:
  WarningThresholds() = default;
  explicit WarningThresholds(const std::vector<std::uint32_t>& seconds);

  void rearm();
  // With `left` seconds to go: marks every threshold not yet told that `left` has reached as told;
  // whether there was one.
  bool pass(std::uint32_t left);

 private:
  struct Threshold {
    std::uint32_t seconds = 0;
    bool told = false;
  };

  std::vector<Threshold> thresholds_;
};

class LimitWarnings {
 public:
  LimitWarnings() : LimitWarnings(parseWarnBefore(DefaultWarnBefore)) {}
  explicit LimitWarnings(const std::vector<std::uint32_t>& thresholds);

  // Arms every threshold again: a new period.
  void rearm();

  // At a tick: when the watched kind runs below the limit and has passed a threshold not yet
  // told, marks every threshold it has passed as told and gives the seconds left; otherwise
  // nothing. A limit or watched kind other than at the last call, or a watched total below the
  // last one (only a reset or a correction lowers it), arms every threshold first.
  std::optional<std::uint32_t> check(const UsageMeter& meter, Tick now, bool lineUp, bool netUp);

 private:
  WarningThresholds thresholds_;
  // The limit, the watched kind and its total the thresholds are armed for.
  std::optional<std::uint32_t> armedLimit_;
  std::uint32_t armedTarget_ = WatchTarget::none;
  std::uint32_t armedTotal_ = 0;
};

}  // namespace varnel
