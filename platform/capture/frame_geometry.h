// How a captured source maps onto the output frame: rotation by quarter turns, then scaling to
// the output size. Also the merging of changed rectangles that lie close together.
#pragma once

#include <vector>

namespace velmora::platform {

// Inclusive pixel rectangle.
struct PixelRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = -1;
  int y2 = -1;
  bool IsEmpty() const { return x2 < x1 || y2 < y1; }
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool operator==(const PixelRect&) const = default;
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);
PixelRect BoundingBox(const PixelRect& a, const PixelRect& b);

// Quarter turns clockwise for a rotation setting: 90/180/270 degrees, or 1/2/3; anything else 0.
int QuarterTurns(int rotation);

class FrameGeometry {
 public:
  FrameGeometry() = default;
  // Output sizes that are not positive take the (rotated) source size.
  FrameGeometry(int source_width, int source_height, int rotation, int output_width,
                int output_height);

  int source_width() const { return source_width_; }
  int source_height() const { return source_height_; }
  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }
  int quarter_turns() const { return turns_; }
  bool IsIdentity() const;

  // The source pixel shown at an output pixel.
  void OutputToSource(int ox, int oy, int& sx, int& sy) const;
  // The output pixels that show any part of a source rectangle (clipped to the output).
  PixelRect SourceToOutput(const PixelRect& source) const;
  // Output scale of one source pixel (for the cursor), horizontally.
  double Scale() const;

 private:
  int source_width_ = 0;
  int source_height_ = 0;
  int rotated_width_ = 0;
  int rotated_height_ = 0;
  int output_width_ = 0;
  int output_height_ = 0;
  int turns_ = 0;
};

// Joins rectangles whose gap (in either direction) is at most distance pixels, until no two
// remaining rectangles are that close; keeps the order of first appearance.
std::vector<PixelRect> MergeCloseRects(std::vector<PixelRect> rects, int distance);

}  // namespace velmora::platform
