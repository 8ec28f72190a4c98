/*
 * Reads the list of warning times and tells when the shrinking time left passes one of them. Each
 * threshold carries a told mark, set as it is passed and cleared by a rearm. At each tick the
 * limit's warnings first rearm if the limit, the target or the period changed, and only then work
 * out the time left and ask the thresholds.
 */
#include "accounting/warn_before.h"

#include <algorithm>
#include <functional>

#include "base/text.h"

namespace varnel {

namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// One unreadable entry rejects the whole list, while a blank text is a valid list of no warnings.
// Zeros are dropped.
std::optional<std::vector<std::uint32_t>> readList(std::string_view text) {
  std::vector<std::uint32_t> out;
  text = trimmed(text);
  if (text.empty()) return out;
  for (;;) {
    const std::size_t comma = text.find(',');
    const auto v = parseDigits(trimmed(text.substr(0, comma)));
    if (!v) return std::nullopt;
    if (*v != 0) out.push_back(*v);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  std::sort(out.begin(), out.end(), std::greater<>());
  // unique removes only neighbouring repeats, so the sort has to come first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

std::vector<std::uint32_t> parseWarnBefore(std::string_view text) {
  if (auto list = readList(text)) return *list;
  // The default text must itself parse, since its result is dereferenced unchecked.
  return *readList(DefaultWarnBefore);
}

WarningThresholds::WarningThresholds(const std::vector<std::uint32_t>& seconds) {
  for (const std::uint32_t s : seconds) thresholds_.push_back({s, false});
}

void WarningThresholds::rearm() {
  for (Threshold& t : thresholds_) t.told = false;
}

// Marks all thresholds reached, not just the first: with 600, 300 and 60 armed, 250 left marks 600
// and 300 and gives a single true.
bool WarningThresholds::pass(std::uint32_t left) {
  bool passed = false;
  for (Threshold& t : thresholds_) {
    if (!t.told && left <= t.seconds) {
      t.told = true;
      passed = true;
    }
  }
  return passed;
}

LimitWarnings::LimitWarnings(const std::vector<std::uint32_t>& thresholds)
    : thresholds_(thresholds) {}

void LimitWarnings::rearm() {
  thresholds_.rearm();
}

std::optional<std::uint32_t> LimitWarnings::check(const UsageMeter& meter, Tick now, bool lineUp,
                                                  bool netUp) {
  const bool watched = meter.ObsTime == WatchTarget::phone || meter.ObsTime == WatchTarget::net;
  const LineKind kind = meter.ObsTime == WatchTarget::net ? LineKind::net : LineKind::phone;
  const std::uint32_t total = watched ? meter.total(kind) : 0;
  // A total that fell means the period started again. One that grew, as when a session closes,
  // keeps the marks.
  if (armedLimit_ != meter.HangUpTime || armedTarget_ != meter.ObsTime || total < armedTotal_) {
    rearm();
    armedLimit_ = meter.HangUpTime;
    armedTarget_ = meter.ObsTime;
  }
  // Stored before the line is looked at, so a reset between two calls is noticed too.
  armedTotal_ = total;
  const bool flag = kind == LineKind::net ? netUp : lineUp;
  if (!watched || !flag || !meter.sessionOpen(kind)) return std::nullopt;

  // Unrounded and uncapped, as the limit decision counts.
  const std::uint64_t used =
      std::uint64_t{meter.total(kind)} + elapsedSeconds(meter.startTick(kind), now);
  if (used >= meter.HangUpTime) return std::nullopt;
  // The limit lies above the used time here, so the difference is at least 1 and fits 32 bits.
  const auto left = static_cast<std::uint32_t>(meter.HangUpTime - used);
  if (!thresholds_.pass(left)) return std::nullopt;
  return left;
}

}  // namespace varnel
