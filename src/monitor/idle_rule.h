// The idle hang-up as the tick runs it: the interface of the first connection, its byte counters
// read at each tick while the line is established, and the idle window over them. No Qt, no
// thread or timer of its own; on the monitor's thread.
#pragma once

#include <optional>
#include <string>

#include "accounting/idle_window.h"
#include "framework/error_log.h"
#include "store/settings_store.h"
#include "watch/interface_counters.h"
#include "watch/remote_access.h"

namespace varnel {

class IdleRule {
 public:
  IdleRule(RemoteAccess& remote, InterfaceCounters& counters, ErrorLog& log)
      : remote_(remote), counters_(counters), log_(log) {}

  // The line is established anew: a new window, and its interface is looked up again.
  void restart();

  // At a tick: whether the established line has carried no more than IdleBytes a minute for
  // IdleHangUp seconds. Reads nothing while the rule is off or the line is not established. An
  // interface that has none or cannot be read turns the rule off until restart(), with one line
  // on the error log.
  bool idle(Tick now, const AdvancedSettings& settings, bool established);

 private:
  RemoteAccess& remote_;
  InterfaceCounters& counters_;
  ErrorLog& log_;
  IdleWindow window_;
  // Nothing until the backend has told; an empty name when the connection has none.
  std::optional<std::string> interface_;
  // The counters could not be read: nothing more is read until restart().
  bool gaveUp_ = false;
};

}  // namespace varnel
