// Hands out new PIDs at a steady rate, as a busy desktop does (a browser, a build): each is a
// child that exits at once and is reaped.
//
//   watch_pid_churn RATE        RATE new PIDs a second, until killed
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const long rate = argc > 1 ? std::atol(argv[1]) : 0;
  if (rate <= 0) return 2;
  const long stepNs = 1000000000L / rate;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += stepNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(0);
    if (child > 0) waitpid(child, nullptr, 0);
  }
}
