// A process named pppd that does nothing until a signal ends it: the kernel here has no PPP, so
// a real pppd cannot run in tests.
#include <unistd.h>

int main() {
  for (;;) pause();
}
