// What the monitor tells the usage history, at the moments it stores the totals: a session
// opens and closes, a hang-up is asked for, the monthly reset ends a period, the settings
// correct a total. Plain logic over a HistoryStore; the store opens its file at the first write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "accounting/types.h"
#include "accounting/usage_meter.h"
#include "history/history_store.h"
#include "history/record_rules.h"

namespace varnel {

class HistoryRecorder {
 public:
  explicit HistoryRecorder(HistoryStore& store) : store_(store) {}

  // The session of `kind` opened at the tick `at` that the watcher stamped; the wall clock
  // showed `utcNowMs` at the tick `now`. Nothing is written until it closes.
  void opened(LineKind kind, Tick at, Tick now, std::int64_t utcNowMs, std::string connection,
              LineSource source);
  // The next sessions to close end by this hang-up (at the limit, or the user's).
  void hangUpAsked(SessionEnd cause) { asked_ = cause; }
  // Writes the session of `kind` that closed at the tick `at`: ended as asked, or normally;
  // `ending` names a close at the program's exit or a signal. Nothing for a session that did
  // not open in this run.
  void closed(LineKind kind, Tick at, std::uint32_t unit, DateKey runningStart,
              std::optional<SessionEnd> ending = std::nullopt);
  // A reset from ResetDayNext `nextBefore` to `nextAfter`; `before` is the meter before it.
  void periodReset(DateKey nextBefore, DateKey nextAfter, const UsageMeter& before);
  void corrected(const UsageMeter& before, const UsageMeter& after, std::int64_t utcNowMs,
                 DateKey runningStart);

 private:
  std::optional<SessionStart>& start(LineKind kind) {
    return kind == LineKind::phone ? phone_ : net_;
  }

  HistoryStore& store_;
  std::optional<SessionStart> phone_;
  std::optional<SessionStart> net_;
  std::optional<SessionEnd> asked_;
};

}  // namespace varnel
