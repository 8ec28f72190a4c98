// What the user is told about the limit, beside the tick: a warning as each WarnBefore threshold
// is passed before the limit or the cap per call, a notice when the limit, the cap or the idle
// rule has cut the line, and a notice when a hang-up does not take.
// Each notice comes once per call (per connection handle), while the hang-up itself is repeated
// every second as before. A refused connect is told too. Runs on the monitor's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/call_cap.h"
#include "accounting/types.h"
#include "accounting/warn_before.h"
#include "framework/error_log.h"
#include "framework/notifier.h"
#include "monitor/monitor_state.h"
#include "watch/remote_access.h"

namespace varnel {

// A line being torn down takes a few seconds; one still first this long after the request did
// not go.
inline constexpr std::uint32_t StillUpAfterMs = 10000;

// Whether the connection a hang-up was requested for is still the first one some time later.
// Pure logic over ticks and the first connection's handle.
class HangUpWatch {
 public:
  explicit HangUpWatch(std::uint32_t stillUpMs) : stillUpMs_(stillUpMs) {}

  // A hang-up was requested for `handle`; a repeated request for it keeps the first time.
  void requested(ConnectionHandle handle, Tick now);
  bool watching() const { return pending_.has_value(); }
  std::uint32_t stillUpMs() const { return stillUpMs_; }
  // At a tick, with the connections as now enumerated: gives the handle once, when it is still
  // there (first, or listed after it) stillUpMs after the first request. A connection that is
  // gone ends the watch; an enumeration that failed tells nothing either way.
  std::optional<ConnectionHandle> check(Tick now, const Enumeration& e);

 private:
  std::uint32_t stillUpMs_;
  std::optional<ConnectionHandle> pending_;
  Tick since_ = 0;
  bool reported_ = false;
};

class LimitNotices final : public AnswerListener {
 public:
  LimitNotices(RemoteAccess& remote, Notifier& notifier, ErrorLog& log,
               std::uint32_t stillUpMs = StillUpAfterMs);

  // After each tick. `periodBegun`: the tick began a new period; `cutOff`: the connection the
  // tick hung up, if it issued a request, and `reason` why. The cut-off is told once the
  // hang-up takes: the service accepts it, or the connection is no longer the first. The
  // warnings follow s.advanced.WarnBefore as it is at each tick.
  void afterTick(const MonitorState& s, Tick now, bool lineUp, bool netUp, bool periodBegun,
                 std::optional<ConnectionHandle> cutOff, CutReason reason);

  void hangUpRefused(ConnectionHandle handle, const std::string& reason) override;
  void hangUpAccepted(ConnectionHandle handle) override;
  void connectRefused(const std::string& reason) override;

  // The connections whose hang-up was refused or did not take, while the limit goes on cutting:
  // the next hang-up passes over them.
  std::span<const ConnectionHandle> untaken() const { return untaken_; }

 private:
  // A cut-off to tell once its hang-up takes, in the figures of the tick that asked for it.
  struct CutOff {
    ConnectionHandle handle;
    std::string body;
  };

  void tellCutOff();
  void tellRefused(ConnectionHandle handle, std::string_view reason);

  RemoteAccess& remote_;
  Notifier& notifier_;
  ErrorLog& log_;
  // The WarnBefore text the warnings were made from.
  std::string warnBefore_{DefaultWarnBefore};
  LimitWarnings warnings_;
  CallCapWarnings capWarnings_;
  HangUpWatch watch_;
  std::optional<CutOff> cutOffPending_;
  std::optional<ConnectionHandle> cutOffTold_;
  std::optional<ConnectionHandle> refusalTold_;
  std::vector<ConnectionHandle> untaken_;
};

}  // namespace varnel
