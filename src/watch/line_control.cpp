#include "watch/line_control.h"

namespace varnel {

LineControl::LineControl(RemoteAccess& remote, Clock& clock, Tick& lastHangUpTick)
    : remote_(remote), clock_(clock), lastHangUpTick_(lastHangUpTick) {}

std::optional<ConnectionHandle> LineControl::hangUp() {
  const Enumeration e = remote_.enumerate();
  if (e.rc != 0 || e.count == 0) return std::nullopt;
  if (remote_.status(e.first).rc != 0) return std::nullopt;
  remote_.hangUp(e.first);
  lastHangUpTick_ = clock_.tick();
  return e.first;
}

void LineControl::connect() {
  remote_.attemptConnect();
}

bool LineControl::hangUpGuardActive(Tick now) const {
  return elapsedMs(lastHangUpTick_, now) < HangUpGuardMs;
}

}  // namespace varnel
