/*
 * Finds out whether a window could be opened by really connecting to the display servers the
 * environment names, then dropping the connection. X is tried first and Wayland only if that gives
 * nothing; one answer is enough.
 */
#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/strings.h"

namespace varnel {

namespace {

bool set(const char* s) {
  return s != nullptr && *s != '\0';
}

bool xServerAnswers(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  // A failed xcb_connect still gives an object, not null: the error is read from it, and it too
  // must be disconnected.
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

// The compositor's socket: WAYLAND_DISPLAY itself when it is a path, else in XDG_RUNTIME_DIR.
bool waylandAnswers(const char* waylandDisplay) {
  std::string path = waylandDisplay;
  // front() needs the non-empty text the caller has checked for. The name wayland-0 with
  // /run/user/1000 gives /run/user/1000/wayland-0.
  if (path.front() != '/') {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!set(runtimeDir)) return false;
    path = std::string(runtimeDir) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed, so a path shorter than the field keeps its closing zero.
  if (path.size() >= sizeof(address.sun_path)) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return answers;
}

}  // namespace

bool checkDisplay() {
  if (set(std::getenv("QT_QPA_PLATFORM"))) return true;
  const char* display = std::getenv("DISPLAY");
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  if ((set(display) && xServerAnswers(display)) ||
      (set(waylandDisplay) && waylandAnswers(waylandDisplay))) {
    return true;
  }
  std::fputs(strings::NoDisplay, stderr);
  return false;
}

}  // namespace varnel
