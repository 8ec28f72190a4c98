/*
 * Picks the link to hang up from one fresh enumeration and stamps the tick that the exit guard
 * measures from.
 */
#include "watch/line_control.h"

#include <algorithm>

namespace varnel {

LineControl::LineControl(RemoteAccess& remote, Clock& clock, Tick& lastHangUpTick)
    : remote_(remote), clock_(clock), lastHangUpTick_(lastHangUpTick) {}

std::optional<ConnectionHandle> LineControl::hangUp(std::span<const ConnectionHandle> untaken) {
  const Enumeration e = remote_.enumerate();
  if (e.rc != 0 || e.count == 0) return std::nullopt;
  const auto taken = [&](ConnectionHandle h) {
    return std::find(untaken.begin(), untaken.end(), h) == untaken.end();
  };
  ConnectionHandle target = e.first;
  if (!taken(target)) {
    // With first 5, next {7, 9} and untaken {5, 7} the target becomes 9; with {5, 7, 9} none
    // qualifies and 5 stays.
    const std::span<const ConnectionHandle> next = e.listedNext();
    const auto found = std::ranges::find_if(next, taken);
    if (found != next.end()) target = *found;
  }
  if (remote_.status(target).rc != 0) return std::nullopt;
  remote_.hangUp(target);
  // Stamped only after a request went out, so an early return leaves the guard as it was.
  lastHangUpTick_ = clock_.tick();
  return target;
}

void LineControl::connect() {
  remote_.attemptConnect();
}

bool LineControl::hangUpGuardActive(Tick now) const {
  return elapsedMs(lastHangUpTick_, now) < HangUpGuardMs;
}

}  // namespace varnel
