// Hanging up the first dial-up connection, asking for a connection, and the guard that holds
// exit back for a while after a hang-up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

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
  // connection a request was issued for. Passes over the connections in `untaken` (their
  // hang-ups did not take) to the next one listed, so that one of them cannot hold the others
  // up; when every one listed is untaken, the first is asked again.
  std::optional<ConnectionHandle> hangUp(std::span<const ConnectionHandle> untaken = {});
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
