// Which window system platform Qt is asked for. On a Wayland session a client cannot place its
// own windows, so the monitor window could not open where it was left; where an X server may be
// reachable (XWayland on a Wayland desktop), X11 is tried first. A choice made in
// QT_QPA_PLATFORM is left alone.
#pragma once

#include <optional>
#include <string>

namespace varnel {

// The value for QT_QPA_PLATFORM given the current one and DISPLAY (null when unset), or
// nothing to leave Qt's own default.
std::optional<std::string> preferredPlatform(const char* qpaPlatform, const char* display);

// Sets QT_QPA_PLATFORM by that rule; before the application object is made.
void choosePlatform();

}  // namespace varnel
