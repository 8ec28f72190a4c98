// Where the framework puts a dialog that did not place itself: the middle of an area (its
// owner, or the screen's work area), kept inside the work area. Signed, divisions truncating.
#pragma once

namespace varnel {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;  // one past the last column
  int bottom = 0;

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The top-left corner of a w × h window centred on `over`, then pulled inside `workArea`:
// first onto its left (top) edge, otherwise off its right (bottom) edge.
inline ScreenPoint centredIn(ScreenRect over, ScreenRect workArea, int w, int h) {
  const auto place = [](int from, int to, int areaFrom, int areaTo, int size) {
    int at = (from + to) / 2 - size / 2;
    if (at < areaFrom) {
      at = areaFrom;
    } else if (at + size > areaTo) {
      at = areaTo - size;
    }
    return at;
  };
  return {place(over.left, over.right, workArea.left, workArea.right, w),
          place(over.top, over.bottom, workArea.top, workArea.bottom, h)};
}

}  // namespace varnel
