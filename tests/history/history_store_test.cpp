// What every HistoryStore keeps to, run on the SQLite file and on the in-memory fake alike.
#include <gtest/gtest.h>

#include <memory>

#include "framework/fake_error_log.h"
#include "history/memory_history_store.h"
#include "history/sqlite_history_store.h"
#include "history/temp_folder.h"

namespace varnel {
namespace {

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kDec1 = 1'796'083'200'000;  // 2026-12-01T00:00:00Z

// Rounds up to the next unit of 180 s even from a whole one: 42 s gives 180, and 300 s gives 360.
// The unit is 180 for net sessions too. The product with 1000 is worked out in 32 bits, so keep
// lengths below 4,294,967 s.
SessionRecord call(std::int64_t startUtcMs, std::uint32_t seconds,
                   SessionEnd ended = SessionEnd::normal, LineKind kind = LineKind::phone) {
  return {kind, startUtcMs, startUtcMs + seconds * 1000, seconds, (seconds / 180 + 1) * 180,
          180,  "isp",      LineSource::networkManager,  ended};
}

// The member order matters: the store is built from the folder and the log, so it comes last and
// is destroyed first, while both still exist.
struct SqliteFixture {
  TempFolder folder;
  FakeErrorLog log;
  SqliteHistoryStore store{folder.file("Varnel/history.sqlite3"), log};
};
struct MemoryFixture {
  // The memory store isn't given this log. It is here so that a test body using fixture.log
  // compiles for both fixtures.
  FakeErrorLog log;
  MemoryHistoryStore store;
};

template <typename Fixture>
class HistoryStoreTest : public testing::Test {
 protected:
  // Returns the interface, so the tests can't lean on anything that belongs to one store. They
  // call it through this-> because the base class depends on the template parameter.
  HistoryStore& history() { return fixture.store; }
  Fixture fixture;
};
using Stores = testing::Types<SqliteFixture, MemoryFixture>;
TYPED_TEST_SUITE(HistoryStoreTest, Stores);

TYPED_TEST(HistoryStoreTest, SessionsLandInTheRunningPeriodInTheirOrder) {
  HistoryStore& store = this->history();
  // Stored before the earlier session on purpose: the list must come back by start time, not by
  // order of writing.
  const SessionRecord late = call(kDec1 + 2 * kDay, 300, SessionEnd::user);
  const SessionRecord early = call(kDec1 + kDay, 42, SessionEnd::exit, LineKind::net);
  ASSERT_TRUE(store.addSession(late, 20261201));
  // A later write keeps the running period's first date.
  ASSERT_TRUE(store.addSession(early, 20261115));

  const std::vector<PeriodRow> periods = store.periods();
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_TRUE(periods[0].running());
  EXPECT_EQ(periods[0].start, 20261201u);
  EXPECT_FALSE(periods[0].limitCut);
  EXPECT_EQ(store.sessions(periods[0].id), (std::vector<SessionRecord>{early, late}));
  EXPECT_TRUE(this->fixture.log.lines.empty());
}

TYPED_TEST(HistoryStoreTest, AResetClosesThePeriodOnceAndOpensTheNext) {
  HistoryStore& store = this->history();
  ASSERT_TRUE(store.addSession(call(kDec1, 100, SessionEnd::limit), 20261201));
  const PeriodClose close{20261201, 20261231, 5400, 600, 5400, WatchTarget::phone, 20270101};
  ASSERT_TRUE(store.closePeriod(close));
  // The same reset again, as after a kill before the profile kept it.
  ASSERT_TRUE(store.closePeriod(close));
  ASSERT_TRUE(store.addSession(call(kDec1 + 31 * kDay, 60), 20270101));
  ASSERT_TRUE(store.addCorrection({LineKind::phone, kDec1 + 32 * kDay, 180, 0}, 20270101));

  const std::vector<PeriodRow> periods = store.periods();
  ASSERT_EQ(periods.size(), 2u);
  // Periods come newest first, so the running one is at index 0. Its limitCut is false: the mark
  // from the December session stays with the closed period.
  EXPECT_EQ(periods[0].start, 20270101u);
  EXPECT_TRUE(periods[0].running());
  EXPECT_FALSE(periods[0].limitCut);
  EXPECT_EQ(periods[1], (PeriodRow{periods[1].id, 20261201, 20261231, 5400, 600, 5400,
                                   WatchTarget::phone, true}));
  EXPECT_EQ(store.sessions(periods[0].id).size(), 1u);
  EXPECT_EQ(store.sessions(periods[1].id).size(), 1u);
  EXPECT_EQ(store.corrections(periods[0].id),
            (std::vector<Correction>{{LineKind::phone, kDec1 + 32 * kDay, 180, 0}}));
  EXPECT_TRUE(store.corrections(periods[1].id).empty());
}

TYPED_TEST(HistoryStoreTest, AResetWithNothingStoredKeepsItsOwnDates) {
  HistoryStore& store = this->history();
  // With no running period to close, the store makes one from the close's own start. The next
  // starts on 20270201, and the months between belong to no period.
  ASSERT_TRUE(store.closePeriod({20261001, 20261031, 700, 0, 0, WatchTarget::none, 20270201}));
  const std::vector<PeriodRow> periods = store.periods();
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_EQ(periods[1].start, 20261001u);
  EXPECT_EQ(periods[1].end, 20261031u);
  EXPECT_EQ(periods[1].totalP, 700u);
  EXPECT_EQ(periods[0].start, 20270201u);
}

}  // namespace
}  // namespace varnel
