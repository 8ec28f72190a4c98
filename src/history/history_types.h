// What the usage history keeps: finished sessions, closed periods and corrections of the totals.
#pragma once

#include <cstdint>
#include <string>

#include "accounting/types.h"

namespace varnel {

// How a session ended. Stored as its number: never renumber.
enum class SessionEnd : std::uint32_t {
  normal = 0,  // the line went down by itself or was hung up elsewhere
  limit = 1,   // hung up by us at the limit
  user = 2,    // hung up from our window or menu
  exit = 3,    // still running when the program ended by its exit command
  signal = 4,  // still running when a signal ended the program
  idle = 5,     // hung up by us, the line having gone quiet (IdleHangUp)
  callCap = 6,  // hung up by us at the cap of one call (MaxCallTime)
};

// Wall-clock times are UTC milliseconds since 1970; durations come from the tick.
struct SessionRecord {
  LineKind kind = LineKind::phone;
  std::int64_t startUtcMs = 0;
  std::int64_t endUtcMs = 0;
  std::uint32_t seconds = 0;  // measured
  std::uint32_t rounded = 0;  // added to the period's total
  std::uint32_t unit = 0;     // the billing unit in force
  std::string connection;     // profile id, pppd peer or interface
  LineSource source = LineSource::networkManager;
  SessionEnd ended = SessionEnd::normal;

  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

// A period ended by the monthly reset: its dates (both inclusive), its final totals and the
// limit in force, and the start of the period that follows.
struct PeriodClose {
  DateKey start = 0;
  DateKey end = 0;
  std::uint32_t totalP = 0;
  std::uint32_t totalI = 0;
  std::uint32_t limit = 0;    // HangUpTime
  std::uint32_t watched = 0;  // ObsTime
  DateKey nextStart = 0;

  friend bool operator==(const PeriodClose&, const PeriodClose&) = default;
};

// A total changed by hand in the settings.
struct Correction {
  LineKind kind = LineKind::phone;
  std::int64_t atUtcMs = 0;
  std::uint32_t oldValue = 0;
  std::uint32_t newValue = 0;

  friend bool operator==(const Correction&, const Correction&) = default;
};

// One stored period; the running one has no end and its totals are not stored (the live
// totals stand for them).
struct PeriodRow {
  std::int64_t id = 0;
  DateKey start = 0;
  DateKey end = 0;  // 0 while running
  std::uint32_t totalP = 0;
  std::uint32_t totalI = 0;
  std::uint32_t limit = 0;
  std::uint32_t watched = 0;
  bool limitCut = false;  // a session of it ended at the limit

  bool running() const { return end == 0; }
  friend bool operator==(const PeriodRow&, const PeriodRow&) = default;
};

}  // namespace varnel
