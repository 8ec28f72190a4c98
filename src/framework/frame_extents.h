// The frame a window manager will put around a window, asked before the window is mapped
// (_NET_REQUEST_FRAME_EXTENTS), so that a window can be centred frame and all when it first
// opens. X11 only.
#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>

namespace varnel {

// Nothing off X11, where the window manager does not offer the request, or when it does not
// answer within a moment.
std::optional<QMargins> frameExtentsBeforeMapping(QWidget& window);

}  // namespace varnel
