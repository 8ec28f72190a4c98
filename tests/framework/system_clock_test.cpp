// The machine's clock against the kernel's clocks and the C library's time zone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/clock.h"

namespace varnel {
namespace {

Tick monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Tick>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

// The exit code of a child in a new time namespace whose boot-time clock runs a day ahead of
// its monotonic clock, as after a day asleep; -1 where time namespaces are not allowed.
int exitCodeAfterADayAsleep() {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWTIME) != 0) _exit(100);
    const int fd = open("/proc/self/timens_offsets", O_WRONLY);
    constexpr char kOffset[] = "boottime 86400 0";
    if (fd < 0 || write(fd, kOffset, std::strlen(kOffset)) < 0) _exit(100);
    close(fd);
    // Only children enter the new namespace.
    const pid_t inner = fork();
    if (inner == 0) {
      const std::uint32_t gap = elapsedMs(monotonicMs(), SystemClock().tick());
      _exit(gap < 1000 || gap > 0xFFFFFFFFu - 1000 ? 0 : 1);
    }
    int status = 0;
    if (inner < 0 || waitpid(inner, &status, 0) != inner || !WIFEXITED(status)) _exit(101);
    _exit(WEXITSTATUS(status));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 101;
  return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

TEST(SystemClock, TickLeavesOutTheTimeTheMachineSlept) {
  const int code = exitCodeAfterADayAsleep();
  if (code == -1) GTEST_SKIP() << "no time namespaces here (needs CAP_SYS_ADMIN)";
  EXPECT_EQ(code, 0);
}

// The wall clock the zone test sets; a function pointer cannot capture.
std::time_t fakeNow = 0;
std::time_t readFakeNow() {
  return fakeNow;
}

// The date a fixed-offset zone has at `when`, computed from UTC.
LocalDate dateAtOffset(std::time_t when, long offsetSeconds) {
  const time_t shifted = when + offsetSeconds;
  tm utc{};
  gmtime_r(&shifted, &utc);
  return {static_cast<std::uint32_t>(utc.tm_year + 1900),
          static_cast<std::uint32_t>(utc.tm_mon + 1), static_cast<std::uint32_t>(utc.tm_mday)};
}

bool sameDate(LocalDate a, LocalDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(SystemClock, TodayFollowsAChangeOfTheTimeZoneWithinAMinute) {
  // 26 hours apart, so the two dates differ at every moment.
  const long east = 14 * 3600, west = -12 * 3600;
  SystemClock clock(&readFakeNow);
  fakeNow = time(nullptr);
  ASSERT_EQ(setenv("TZ", "<+14>-14", 1), 0);
  EXPECT_TRUE(sameDate(clock.today(), dateAtOffset(fakeNow, east)));
  ASSERT_EQ(setenv("TZ", "<-12>12", 1), 0);
  fakeNow += 59;
  EXPECT_TRUE(sameDate(clock.today(), dateAtOffset(fakeNow, east))) << "read again too soon";
  fakeNow += 1;
  EXPECT_TRUE(sameDate(clock.today(), dateAtOffset(fakeNow, west)));
  // A wall clock set back is no reason to keep the old zone.
  ASSERT_EQ(setenv("TZ", "<+14>-14", 1), 0);
  fakeNow -= 3600;
  EXPECT_TRUE(sameDate(clock.today(), dateAtOffset(fakeNow, east)));
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace varnel
