// Whether Qt has a display to open its windows on. Without one, Qt's start aborts with a message
// about reinstalling; the program says what is missing instead and ends.
#pragma once

namespace varnel {

// A platform chosen in QT_QPA_PLATFORM stands (offscreen needs no display); otherwise an X server
// named in DISPLAY or a Wayland compositor named in WAYLAND_DISPLAY must answer. False after
// writing the one line that says so.
bool checkDisplay();

}  // namespace varnel
