/*
 * Holds at most one open session per line kind in memory and hands it to the store, complete, when
 * it closes. Resets and corrections pass straight through to the store once the record rules have
 * worked them out.
 */
#include "history/history_recorder.h"

#include <utility>

namespace varnel {

void HistoryRecorder::opened(LineKind kind, Tick at, Tick now, std::int64_t utcNowMs,
                             std::string connection, LineSource source) {
  // A new call is no longer the one a hang-up was asked for.
  if (kind == LineKind::phone) asked_.reset();
  start(kind) = SessionStart{at, utcAtTick(at, now, utcNowMs), std::move(connection), source};
}

void HistoryRecorder::closed(LineKind kind, Tick at, std::uint32_t unit, DateKey runningStart,
                             std::optional<SessionEnd> ending) {
  std::optional<SessionStart>& open = start(kind);
  if (!open) return;
  // The caller's ending comes first, then the hang-up asked for, then normal.
  const SessionEnd ended = ending.value_or(asked_.value_or(SessionEnd::normal));
  store_.addSession(finishedSession(kind, *open, at, unit, ended), runningStart);
  open.reset();
  // A net session closing leaves the asked cause standing, so a phone session that closes after it
  // still gets it.
  if (kind == LineKind::phone) asked_.reset();
}

void HistoryRecorder::periodReset(DateKey nextBefore, DateKey nextAfter, const UsageMeter& before) {
  if (const auto close = periodAtReset(nextBefore, nextAfter, before)) store_.closePeriod(*close);
}

void HistoryRecorder::corrected(const UsageMeter& before, const UsageMeter& after,
                                std::int64_t utcNowMs, DateKey runningStart) {
  for (const Correction& c : correctionsOf(before, after, utcNowMs)) {
    store_.addCorrection(c, runningStart);
  }
}

}  // namespace varnel
