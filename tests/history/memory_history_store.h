// An in-memory usage history that keeps to the rules of the SQLite one, for tests of its callers.
// `failing` makes every write fail, as a locked or full file does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "history/history_store.h"

namespace varnel {

// Keeps at most one running period. Sessions and corrections are tied to it by id when written, so
// they stay with it after it closes. The rows are public so that tests can read them directly in
// the order they were written.
class MemoryHistoryStore final : public HistoryStore {
 public:
  struct StoredSession {
    std::int64_t period;
    SessionRecord record;
  };
  struct StoredCorrection {
    std::int64_t period;
    Correction correction;
  };

  bool failing = false;
  std::vector<PeriodRow> periodRows;  // oldest first
  std::vector<StoredSession> sessionRows;
  std::vector<StoredCorrection> correctionRows;

  bool addSession(const SessionRecord& session, DateKey runningStart) override {
    if (failing) return false;
    // Opens a period if none is running. If one is, runningStart is ignored and the first date
    // stays.
    PeriodRow& period = running(runningStart);
    if (session.ended == SessionEnd::limit) period.limitCut = true;
    sessionRows.push_back({period.id, session});
    return true;
  }
  bool addCorrection(const Correction& correction, DateKey runningStart) override {
    if (failing) return false;
    correctionRows.push_back({running(runningStart).id, correction});
    return true;
  }
  bool closePeriod(const PeriodClose& c) override {
    if (failing) return false;
    PeriodRow* open = runningRow();
    // The reset was already stored: the running period starts where this close would start the
    // next one. Going on would close the new period with the old totals.
    if (open && open->start == c.nextStart) return true;
    PeriodRow& period = open ? *open : running(c.start);
    period.end = c.end;
    period.totalP = c.totalP;
    period.totalI = c.totalI;
    period.limit = c.limit;
    period.watched = c.watched;
    // Must come after the fields above are filled in. It may append to periodRows, which can move
    // the rows and leave `period` dangling.
    running(c.nextStart);
    return true;
  }
  std::vector<PeriodRow> periods() override { return {periodRows.rbegin(), periodRows.rend()}; }
  std::vector<SessionRecord> sessions(std::int64_t period) override {
    std::vector<SessionRecord> out;
    for (const StoredSession& s : sessionRows) {
      if (s.period == period) out.push_back(s.record);
    }
    // Stable, so sessions with the same start keep the order in which they were written.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.startUtcMs < b.startUtcMs; });
    return out;
  }
  std::vector<Correction> corrections(std::int64_t period) override {
    std::vector<Correction> out;
    for (const StoredCorrection& c : correctionRows) {
      if (c.period == period) out.push_back(c.correction);
    }
    return out;
  }

 private:
  PeriodRow* runningRow() {
    for (PeriodRow& p : periodRows) {
      if (p.running()) return &p;
    }
    return nullptr;
  }
  PeriodRow& running(DateKey start) {
    if (PeriodRow* p = runningRow()) return *p;
    PeriodRow row;
    // Ids count from 1 and stay unique because rows are never removed.
    row.id = static_cast<std::int64_t>(periodRows.size()) + 1;
    row.start = start;
    periodRows.push_back(row);
    // The reference holds until the next row is appended.
    return periodRows.back();
  }
};

}  // namespace varnel
