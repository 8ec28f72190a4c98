/*
 * Where neither the environment nor the runtime folder offers a session bus, sets an address that
 * cannot connect, so that the D-Bus library does not try to launch one.
 */
#include "app/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace varnel {

namespace {

bool set(const char* s) {
  return s != nullptr && *s != '\0';
}

bool userBusSocketExists() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (!set(runtimeDir)) return false;
  struct stat st {};
  return stat((std::string(runtimeDir) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// Has to run before the first session bus connection.
void useOnlyAnAnnouncedSessionBus() {
  if (set(std::getenv("DBUS_SESSION_BUS_ADDRESS")) || userBusSocketExists()) return;
  // Not a socket: a connection fails at once.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
}

}  // namespace varnel
