// A pixel mask of rectangles by row, used for window shapes (round-rectangle windows).
#pragma once

#include <vector>

#include "platform/gfx/geometry.h"

namespace velmora::platform {

class Region {
 public:
  Region() = default;
  static Region FromRect(const Rect& r);
  // The rounded rectangle of the usual window-region call: corners are quarter ellipses of the
  // given full ellipse width and height.
  static Region RoundRect(const Rect& r, int ellipse_width, int ellipse_height);

  bool Contains(Point p) const;
  bool IsEmpty() const { return spans_.empty(); }
  Rect Bounds() const;
  // Horizontal runs [left, right) of row y, one per row at most for the shapes made here.
  struct Span {
    int y;
    int left;
    int right;
  };
  const std::vector<Span>& spans() const { return spans_; }

 private:
  std::vector<Span> spans_;
};

}  // namespace velmora::platform
