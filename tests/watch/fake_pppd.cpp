// A process named pppd that does nothing until a signal ends it: the kernel here has no PPP, so
// a real pppd cannot run in tests. Given a path, it first makes a file there, as pppd makes its
// device's lock file when it starts.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc > 1) {
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  for (;;) pause();
}
