/*
 * Drives the recorder through opens, hang-up requests, closes, resets and corrections, then looks
 * at the rows that reach an in-memory store. Times are plain tick numbers, so no test waits for a
 * clock. An open writes nothing: the recorder holds the start until the matching close, which
 * yields one row. The helpers open phone before net and close net before phone, and the order of
 * the expected rows rests on that.
 */
#include "history/history_recorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "history/memory_history_store.h"

namespace varnel {
namespace {

// The wall clock that goes with tick 0: call() adds the tick to it, so a session opened at tick
// 1000 starts at kUtc + 1000.
constexpr std::int64_t kUtc = 1'797'552'000'000;  // 2026-12-18T00:00:00Z
constexpr DateKey kStart = 20261201;

class HistoryRecorderTest : public testing::Test {
 protected:
  MemoryHistoryStore store;
  // Declared after the store because it is built from it: members are constructed in this order
  // and destroyed in reverse.
  HistoryRecorder recorder{store};

  // A call from the tick `at`, seen 200 ms late, its net session a second later; hangUp ends
  // both after `seconds`.
  void call(Tick at) {
    // The arguments are the tick of the change, the tick at which it was seen, and the wall clock
    // at that later tick. The 200 ms between them must be taken off again to get the start.
    recorder.opened(LineKind::phone, at, at + 200, kUtc + at + 200, "isp",
                    LineSource::networkManager);
    recorder.opened(LineKind::net, at + 1000, at + 1200, kUtc + at + 1200, "isp",
                    LineSource::networkManager);
  }
  void hangUp(Tick at, std::uint32_t seconds) {
    recorder.closed(LineKind::net, at + seconds * 1000, 60, kStart);
    recorder.closed(LineKind::phone, at + seconds * 1000, 180, kStart);
  }
  // Follows the order of writing, so each call made with the helpers gives its net session first,
  // then its phone session.
  std::vector<SessionEnd> ends() const {
    std::vector<SessionEnd> out;
    for (const auto& s : store.sessionRows) out.push_back(s.record.ended);
    return out;
  }
};

TEST_F(HistoryRecorderTest, ASessionIsWrittenWhenItClosesFromItsStampedTick) {
  call(1000);
  EXPECT_TRUE(store.sessionRows.empty());  // nothing while the call runs
  hangUp(1000, 125);
  ASSERT_EQ(store.sessionRows.size(), 2u);
  // The net line opened at tick 2000 and closed at 126,000, which is 124 s and rounds up to three
  // units of 60. The phone line has 125 s and rounds up to one unit of 180.
  EXPECT_EQ(store.sessionRows[0].record,
            (SessionRecord{LineKind::net, kUtc + 2000, kUtc + 126'000, 124, 180, 60, "isp",
                           LineSource::networkManager, SessionEnd::normal}));
  EXPECT_EQ(store.sessionRows[1].record,
            (SessionRecord{LineKind::phone, kUtc + 1000, kUtc + 126'000, 125, 180, 180, "isp",
                           LineSource::networkManager, SessionEnd::normal}));
  EXPECT_EQ(store.periodRows.at(0).start, kStart);
}

TEST_F(HistoryRecorderTest, HowEachSessionEnded) {
  call(0);
  // One request marks both sessions of the call and is then used up, so the call after it ends as
  // normal.
  recorder.hangUpAsked(SessionEnd::limit);
  hangUp(0, 60);
  call(100'000);  // the next call ends by itself
  hangUp(100'000, 60);
  call(200'000);
  recorder.hangUpAsked(SessionEnd::user);
  hangUp(200'000, 60);
  call(300'000);
  recorder.closed(LineKind::net, 330'000, 60, kStart, SessionEnd::signal);
  recorder.closed(LineKind::phone, 330'000, 180, kStart, SessionEnd::signal);
  call(400'000);
  recorder.closed(LineKind::net, 430'000, 60, kStart, SessionEnd::exit);
  recorder.closed(LineKind::phone, 430'000, 180, kStart, SessionEnd::exit);

  EXPECT_EQ(ends(), (std::vector<SessionEnd>{
                        SessionEnd::limit, SessionEnd::limit, SessionEnd::normal,
                        SessionEnd::normal, SessionEnd::user, SessionEnd::user, SessionEnd::signal,
                        SessionEnd::signal, SessionEnd::exit, SessionEnd::exit}));
  // Set by the first call, and still set after later sessions of the same period ended in other
  // ways.
  EXPECT_TRUE(store.periodRows.at(0).limitCut);
}

TEST_F(HistoryRecorderTest, AHangUpAskedForAnEndedCallDoesNotMarkTheNext) {
  call(0);
  hangUp(0, 60);
  recorder.hangUpAsked(SessionEnd::limit);  // the line was gone before the ask took
  call(100'000);
  hangUp(100'000, 60);
  EXPECT_EQ(ends(), std::vector<SessionEnd>(4, SessionEnd::normal));
}

TEST_F(HistoryRecorderTest, ASessionThatDidNotOpenInThisRunIsNotInvented) {
  // After a kill, the closes that come without an open in this run write nothing.
  recorder.closed(LineKind::net, 5000, 60, kStart);
  recorder.closed(LineKind::phone, 5000, 180, kStart, SessionEnd::exit);
  call(0);
  hangUp(0, 10);
  recorder.closed(LineKind::phone, 20'000, 180, kStart);  // closed twice: once written
  EXPECT_EQ(store.sessionRows.size(), 2u);
}

TEST_F(HistoryRecorderTest, AFailedWriteIsLostAloneAndTheNextOneLands) {
  store.failing = true;
  call(0);
  hangUp(0, 10);
  store.failing = false;
  call(100'000);
  hangUp(100'000, 10);
  ASSERT_EQ(store.sessionRows.size(), 2u);
  // The first row is the net session of the second call, opened at tick 101,000. Both rows of the
  // first call are gone, as the recorder doesn't try them again.
  EXPECT_EQ(store.sessionRows[0].record.startUtcMs, kUtc + 101'000);
}

TEST_F(HistoryRecorderTest, ResetsAndCorrectionsGoToTheStore) {
  UsageMeter before;
  before.TotalTimeP = 900;
  recorder.periodReset(0, 20261201, before);  // the first start: no period ran
  EXPECT_TRUE(store.periodRows.empty());
  // Closes the period that ended the day before 20261201 and starts a running one, which gives the
  // two rows checked below. The meter is the one from before the reset, so its 900 s become the
  // closed total.
  recorder.periodReset(20261201, 20270101, before);
  UsageMeter after = before;
  after.TotalTimeP = 0;
  recorder.corrected(before, after, kUtc, 20261201);
  // Equal meters give no correction, so the list below still holds one entry.
  recorder.corrected(after, after, kUtc, 20261201);

  ASSERT_EQ(store.periodRows.size(), 2u);
  EXPECT_EQ(store.periodRows[0].end, 20261130u);
  EXPECT_EQ(store.periodRows[0].totalP, 900u);
  ASSERT_EQ(store.correctionRows.size(), 1u);
  EXPECT_EQ(store.correctionRows[0].period, store.periodRows[1].id);
  EXPECT_EQ(store.correctionRows[0].correction, (Correction{LineKind::phone, kUtc, 900, 0}));
}

}  // namespace
}  // namespace varnel
