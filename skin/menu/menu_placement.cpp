#include "skin/menu/menu_placement.h"

#include <algorithm>

using velmora::platform::Point;
using velmora::platform::Rect;
using velmora::platform::Size;

namespace {

bool FitsRight(int x, const Size& m, const Rect& s) {
  return x + m.width < s.right;
}
bool FitsBelow(int y, const Size& m, const Rect& s) {
  return y + m.height < s.bottom;
}
bool FitsLeft(int x, const Rect& s) {
  return x > s.left;
}
bool FitsAbove(int y, const Rect& s) {
  return y > s.top;
}

bool Fits(Point p, const Size& m, const Rect& s) {
  return FitsRight(p.x, m, s) && FitsBelow(p.y, m, s) && FitsLeft(p.x, s) && FitsAbove(p.y, s);
}

}  // namespace

Point PlaceMenu(Size menu, Point anchor, const Rect* exclusion, const Rect& screen) {
  if (!exclusion) {
    const int x = anchor.x, y = anchor.y;
    if (FitsRight(x, menu, screen) && FitsBelow(y, menu, screen))
      return anchor;
    if (FitsLeft(x - menu.width, screen) && FitsBelow(y, menu, screen))
      return {x - menu.width, y};
    if (FitsRight(x, menu, screen) && FitsAbove(y - menu.height, screen)) {
      return {x, y - menu.height};
    }
    if (FitsLeft(x - menu.width, screen) && FitsAbove(y - menu.height, screen)) {
      return {x - menu.width, y - menu.height};
    }
    // Taller (or wider) than the room on either side: moved just enough to stay on the screen,
    // so its last items are not out of reach below the screen's edge.
    const int left = FitsRight(x, menu, screen) ? x : x - menu.width;
    return {std::max(screen.left, std::min(left, screen.right - menu.width)),
            std::max(screen.top, std::min(y, screen.bottom - menu.height))};
  }
  const Rect& e = *exclusion;
  const Point candidates[] = {{e.right, e.top},
                              {e.right, e.bottom - menu.height},
                              {e.left - menu.width, e.top},
                              {e.left - menu.width, e.bottom - menu.height}};
  for (const Point& p : candidates) {
    if (Fits(p, menu, screen))
      return p;
  }
  // Fits nowhere: as close to the first choice as the screen allows (a menu larger than the
  // screen keeps its top-left corner on it).
  return {std::max(screen.left, std::min(e.right, screen.right - menu.width)),
          std::max(screen.top, std::min(e.top, screen.bottom - menu.height))};
}
