// A month of calls in December 2026 (Tokyo time, TZ "JST-9"), after two closed periods, for the
// window's tests and its picture. Today is 2026-12-24 on the fake clock.
#pragma once

#include <cstdint>

#include "history/history_store.h"

namespace varnel::fixture {

inline constexpr std::int64_t Dec1Jst = 1'796'050'800'000;  // 2026-12-01T00:00:00+09:00
inline constexpr std::int64_t HourMs = 3'600'000;
inline constexpr LocalDate Today{2026, 12, 24};

// The calls of the running period, net and phone in pairs as they end; gives their number.
inline int fillMonth(HistoryStore& store) {
  store.closePeriod({20261001, 20261031, 32400, 28800, 36000, WatchTarget::phone, 20261101});
  store.addSession(
      {LineKind::phone, Dec1Jst - 20 * 24 * HourMs, Dec1Jst - 20 * 24 * HourMs + 900'000, 900, 900,
       180, "プロバイダA", LineSource::networkManager, SessionEnd::limit},
      20261101);
  store.closePeriod({20261101, 20261130, 36000, 30120, 36000, WatchTarget::phone, 20261201});
  int calls = 0;
  for (std::uint32_t day = 0; day < 23; ++day) {
    if (day % 6 == 5) continue;  // a few days without a call
    const std::uint32_t minutes = 10 + (day * 37) % 50;
    const std::int64_t start = Dec1Jst + day * 24 * HourMs + (20 + day % 3) * HourMs;
    const std::uint32_t phone = minutes * 60 + 25;
    const std::uint32_t net = phone - 20;
    const SessionEnd ended = day == 22  ? SessionEnd::limit
                             : day == 9 ? SessionEnd::user
                                        : SessionEnd::normal;
    store.addSession({LineKind::net, start + 15'000, start + 15'000 + net * 1000, net,
                      (net / 60 + 1) * 60, 60, "プロバイダA", LineSource::networkManager, ended},
                     20261201);
    store.addSession({LineKind::phone, start, start + phone * 1000, phone, (phone / 180 + 1) * 180,
                      180, "プロバイダA", LineSource::networkManager, ended},
                     20261201);
    calls += 2;
  }
  return calls;
}

}  // namespace varnel::fixture
