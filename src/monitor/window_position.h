// restorePosition's rule: the stored corner pulled onto the primary screen. Signed, and the
// right and bottom rules after the left and top ones, so a window larger than the screen
// would end at a negative corner.
#pragma once

#include "store/value_text.h"

namespace varnel {

inline WindowPos clampToScreen(WindowPos stored, int w, int h, int screenW, int screenH) {
  WindowPos p = stored;
  if (p.left < 0) p.left = 0;
  if (p.top < 0) p.top = 0;
  if (p.left + w >= screenW) p.left = screenW - w;
  if (p.top + h >= screenH) p.top = screenH - h;
  return p;
}

}  // namespace varnel
