#include "watch/line_control.h"

namespace varnel {

LineControl::LineControl(RemoteAccess& remote, Clock& clock, Tick& lastHangUpTick)
    : remote_(remote), clock_(clock), lastHangUpTick_(lastHangUpTick) {}

void LineControl::hangUp() {
  const Enumeration e = remote_.enumerate();
  if (e.rc != 0 || e.count == 0) return;
  if (remote_.status(e.first).rc != 0) return;
  remote_.hangUp(e.first);
  lastHangUpTick_ = clock_.tick();
}

void LineControl::connect() {
  remote_.attemptConnect();
}

bool LineControl::hangUpGuardActive(Tick now) const {
  return elapsedMs(lastHangUpTick_, now) < HangUpGuardMs;
}

}  // namespace varnel
