// Where the usage history is kept. A record beside the profile, never in its place: a write
// that fails is lost from the history alone, and the totals go on as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "accounting/types.h"
#include "history/history_types.h"

namespace varnel {

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  // Writes go to the running period; `runningStart` dates it should none be stored yet (a
  // first write, or a file started anew). Each gives whether it was stored.
  virtual bool addSession(const SessionRecord& session, DateKey runningStart) = 0;
  virtual bool addCorrection(const Correction& correction, DateKey runningStart) = 0;
  // Ends the running period with these figures and starts the next one. A close that was
  // already stored (the same next start) changes nothing, so a reset repeated after a crash
  // is kept once.
  virtual bool closePeriod(const PeriodClose& close) = 0;

  // Newest first.
  virtual std::vector<PeriodRow> periods() = 0;
  // Oldest first.
  virtual std::vector<SessionRecord> sessions(std::int64_t period) = 0;
  virtual std::vector<Correction> corrections(std::int64_t period) = 0;
};

}  // namespace varnel
