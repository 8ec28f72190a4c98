#include "accounting/idle_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace varnel {
namespace {

using Verdict = IdleWindow::Verdict;
using Counters = std::function<std::optional<ByteCounters>(std::uint32_t second)>;

// Every window below crosses the wrap of the tick counter.
constexpr Tick kStart = 0xFFFFF000u;

Tick at(std::uint32_t second) {
  return kStart + second * 1000;
}

// Reads `counters` once a second from 0 to `last`: the first second judged idle, if any.
std::optional<std::uint32_t> firstIdle(IdleWindow& w, const Counters& counters,
                                       std::uint32_t idleSeconds, std::uint32_t idleBytes,
                                       std::uint32_t last, std::uint32_t from = 0) {
  for (std::uint32_t s = from; s <= last; ++s) {
    const Verdict v = w.observe(at(s), counters(s), idleSeconds, idleBytes);
    if (v == Verdict::idle) return s;
    EXPECT_EQ(v, Verdict::busy) << "at " << s << " s";
  }
  return std::nullopt;
}

struct WindowCase {
  const char* name;
  std::uint32_t idleSeconds;
  Counters counters;
  std::optional<std::uint32_t> idleAt;  // within 300 s
};

std::ostream& operator<<(std::ostream& os, const WindowCase& c) {
  return os << c.name;
}

class IdleWindowRule : public testing::TestWithParam<WindowCase> {};

TEST_P(IdleWindowRule, IsIdleOnceAWholeWindowCarriedNoMoreThanTheAllowance) {
  IdleWindow w;
  EXPECT_EQ(firstIdle(w, GetParam().counters, GetParam().idleSeconds, DefaultIdleBytes, 300),
            GetParam().idleAt);
}

ByteCounters both(std::uint64_t rx, std::uint64_t tx) {
  return {rx, tx};
}

constexpr std::optional<std::uint32_t> never = std::nullopt;

// With the default allowance of 1024 bytes a minute: 1024 bytes in a window of 60 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleWindowRule,
    testing::Values(
        WindowCase{"Quiet", 60, [](std::uint32_t) { return both(1000, 2000); }, 60},
        WindowCase{"QuietTwoMinutes", 120, [](std::uint32_t) { return both(0, 0); }, 120},
        WindowCase{
            "BurstUpToTheAllowance", 60,
            [](std::uint32_t s) { return both(1000 + (s >= 10 ? 1000 : 0), s >= 20 ? 24 : 0); },
            60},
        // The burst counts until the window has passed it.
        WindowCase{"BurstOneByteMore", 60,
                   [](std::uint32_t s) { return both(1000 + (s >= 10 ? 1025 : 0), 0); }, 70},
        WindowCase{"TrickleBelow", 60,
                   [](std::uint32_t s) { return both(8 * std::uint64_t{s}, 9 * std::uint64_t{s}); },
                   60},
        WindowCase{"TrickleAbove", 60,
                   [](std::uint32_t s) { return both(9 * std::uint64_t{s}, 9 * std::uint64_t{s}); },
                   never},
        WindowCase{
            "Busy", 60,
            [](std::uint32_t s) { return both(500 * std::uint64_t{s}, 80 * std::uint64_t{s}); },
            never},
        // 10 bytes a second across the wrap of a 32-bit counter at 26 s: no restart.
        WindowCase{"Counter32Wraps", 60,
                   [](std::uint32_t s) {
                     return both(static_cast<std::uint32_t>(0xFFFFFF00u + 10 * s), 5);
                   },
                   60},
        WindowCase{"Counter32WrapsBusy", 60,
                   [](std::uint32_t s) {
                     return both(static_cast<std::uint32_t>(0xFFFFF000u + 2000 * s), 5);
                   },
                   never},
        // The interface made anew at 30 s: its counters start again, and so does the window.
        WindowCase{"CounterBackFrom64Bits", 60,
                   [](std::uint32_t s) { return both(s < 30 ? 5'000'000'000u : 100, 7); }, 90},
        WindowCase{"CounterBackWithin32Bits", 60,
                   [](std::uint32_t s) { return both(3'000'000, s < 30 ? 3'000'000 : 40); }, 90}),
    [](const testing::TestParamInfo<WindowCase>& c) { return std::string(c.param.name); });

TEST(IdleWindow, OffTellsOffAndForgetsTheWindow) {
  IdleWindow w;
  EXPECT_EQ(w.observe(at(0), both(0, 0), 0, DefaultIdleBytes), Verdict::off);
  ASSERT_EQ(firstIdle(
                w, [](std::uint32_t) { return both(0, 0); }, 60, DefaultIdleBytes, 59),
            never);
  // Turned off and on again: the window starts anew when it is on again.
  EXPECT_EQ(w.observe(at(60), both(0, 0), 0, DefaultIdleBytes), Verdict::off);
  EXPECT_EQ(firstIdle(
                w, [](std::uint32_t) { return both(0, 0); }, 60, DefaultIdleBytes, 300, 61),
            121u);
}

TEST(IdleWindow, AnUnreadableCounterTurnsTheRuleOffForTheCallAndTellsItOnce) {
  IdleWindow w;
  const auto quiet = [](std::uint32_t) { return both(10, 10); };
  ASSERT_EQ(firstIdle(w, quiet, 60, DefaultIdleBytes, 30), never);
  EXPECT_EQ(w.observe(at(31), std::nullopt, 60, DefaultIdleBytes), Verdict::unreadable);
  for (std::uint32_t s = 32; s < 200; ++s) {
    ASSERT_EQ(w.observe(at(s), both(10, 10), 60, DefaultIdleBytes), Verdict::off) << s;
  }
  EXPECT_EQ(w.observe(at(200), std::nullopt, 60, DefaultIdleBytes), Verdict::off);
  // The next call has it again.
  w.restart();
  EXPECT_EQ(firstIdle(w, quiet, 60, DefaultIdleBytes, 400, 300), 360u);
}

TEST(IdleWindow, ANewCallStartsAWholeWindow) {
  IdleWindow w;
  const auto quiet = [](std::uint32_t) { return both(10, 10); };
  ASSERT_EQ(firstIdle(w, quiet, 60, DefaultIdleBytes, 50), never);
  w.restart();
  EXPECT_EQ(firstIdle(w, quiet, 60, DefaultIdleBytes, 300, 51), 111u);
}

TEST(IdleWindow, LateTicksCountByTheirTime) {
  IdleWindow w;
  EXPECT_EQ(w.observe(at(0), both(0, 0), 60, DefaultIdleBytes), Verdict::busy);
  EXPECT_EQ(w.observe(at(59), both(0, 0), 60, DefaultIdleBytes), Verdict::busy);
  EXPECT_EQ(w.observe(at(130), both(2000, 0), 60, DefaultIdleBytes), Verdict::busy);
  // 2000 bytes somewhere in 59..130 s: the window keeps them until it is past 130 s.
  EXPECT_EQ(w.observe(at(189), both(2000, 0), 60, DefaultIdleBytes), Verdict::busy);
  EXPECT_EQ(w.observe(at(190), both(2000, 0), 60, DefaultIdleBytes), Verdict::idle);
}

TEST(IdleWindow, SettingsChangedDuringTheWindowTakeEffectAtOnce) {
  IdleWindow w;
  const auto trickle = [](std::uint32_t s) { return both(30 * std::uint64_t{s}, 0); };  // 1800/min
  ASSERT_EQ(firstIdle(w, trickle, 60, DefaultIdleBytes, 100), never);
  EXPECT_EQ(w.observe(at(101), trickle(101), 60, 1800), Verdict::idle);
  EXPECT_EQ(w.observe(at(102), trickle(102), 60, 1799), Verdict::busy);
}

TEST(IdleWindow, AWindowOfADayIsJudgedAtMostA64thLate) {
  IdleWindow w;
  constexpr std::uint32_t day = 86400;
  // A burst at 100 s, then quiet: idle from 86500 s on, judged so within a 64th of the day.
  const auto burst = [](std::uint32_t s) { return both(s >= 100 ? 2'000'000 : 0, 0); };
  const auto idleAt = firstIdle(w, burst, day, DefaultIdleBytes, 2 * day);
  ASSERT_TRUE(idleAt.has_value());
  EXPECT_GE(*idleAt, 100 + day);
  EXPECT_LE(*idleAt, 100 + day + day / IdleWindow::MaxSamples);
}

}  // namespace
}  // namespace varnel
