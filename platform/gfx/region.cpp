/*
 * Builds a region as a list of one-row spans from top to bottom; point and bounds queries scan
 * that list, and an empty rectangle gives an empty list.
 */
#include "platform/gfx/region.h"

#include <cmath>

namespace velmora::platform {

Region Region::FromRect(const Rect& r) {
  Region region;
  if (r.IsEmpty())
    return region;
  for (int y = r.top; y < r.bottom; ++y)
    region.spans_.push_back({y, r.left, r.right});
  return region;
}

Region Region::RoundRect(const Rect& r, int ellipse_width, int ellipse_height) {
  Region region;
  if (r.IsEmpty())
    return region;
  // The arguments are full ellipse axes, capped at the rectangle's size so that opposite corners
  // cannot overlap.
  const double rx = std::min(ellipse_width, r.Width()) / 2.0;
  const double ry = std::min(ellipse_height, r.Height()) / 2.0;
  for (int y = r.top; y < r.bottom; ++y) {
    int inset = 0;
    if (rx > 0 && ry > 0) {
      // Distance of the pixel centre row from the nearer corner ellipse centre.
      const double cy = y + 0.5;
      double dy = 0;
      if (cy < r.top + ry)
        dy = r.top + ry - cy;
      if (cy > r.bottom - ry)
        dy = cy - (r.bottom - ry);
      if (dy > 0) {
        const double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
        // With both radii 4, the first row is 3.5 from the ellipse centre and is inset by 4 - 4 *
        // sqrt(0.234), rounded to 2.
        inset = static_cast<int>(std::lround(rx - rx * std::sqrt(t)));
      }
    }
    if (r.left + inset < r.right - inset)
      region.spans_.push_back({y, r.left + inset, r.right - inset});
  }
  return region;
}

bool Region::Contains(Point p) const {
  for (const Span& s : spans_) {
    if (s.y == p.y && p.x >= s.left && p.x < s.right)
      return true;
  }
  return false;
}

Rect Region::Bounds() const {
  Rect b;
  // Union ignores an empty operand, so the initial rectangle does not pull the bounds towards (0,
  // 0).
  for (const Span& s : spans_)
    b = b.Union({s.left, s.y, s.right, s.y + 1});
  return b;
}

}  // namespace velmora::platform
