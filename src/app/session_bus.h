// The session bus only where one is announced. Where none is, libdbus would autolaunch one with
// dbus-launch on first use (ours and Qt's own), which outlives the program and writes
// ~/.dbus/session-bus/; the program then goes on as when no session bus answers.
#pragma once

namespace varnel {

// Announced: DBUS_SESSION_BUS_ADDRESS, or the per-user bus socket in XDG_RUNTIME_DIR that libdbus
// looks for by itself. Otherwise points DBUS_SESSION_BUS_ADDRESS where no bus answers. Before the
// application object is made.
void useOnlyAnAnnouncedSessionBus();

}  // namespace varnel
