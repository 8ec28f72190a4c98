// Hanging up the first dial-up connection, asking for a connection, and the guard that holds
// exit back for a while after a hang-up.
#pragma once

#include <cstdint>
#include <optional>

#include "base/time_types.h"
#include "framework/clock.h"
#include "watch/remote_access.h"

namespace varnel {

inline constexpr std::uint32_t HangUpGuardMs = 4000;

// Runs on the monitor's thread only.
class LineControl {
 public:
  // lastHangUpTick is a field of the monitor's state; it is written here alone.
  LineControl(RemoteAccess& remote, Clock& clock, Tick& lastHangUpTick);

  // Hangs up the first connection when its status can be read, and records the time. Gives the
  // connection a request was issued for.
  std::optional<ConnectionHandle> hangUp();
  // Asks the system to bring up its connection; the result is not awaited.
  void connect();
  // True for HangUpGuardMs after the last hang-up request, across the wrap of the tick.
  bool hangUpGuardActive(Tick now) const;

 private:
  RemoteAccess& remote_;
  Clock& clock_;
  Tick& lastHangUpTick_;
};

}  // namespace varnel
