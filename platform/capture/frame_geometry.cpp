/*
 * Converts positions and rectangles between the captured source and the output frame, and thins
 * out lists of changed rectangles. The constructor fixes the turned size and the output size once,
 * and both mappings work from those numbers. OutputToSource picks one source pixel by rounding
 * down, and SourceToOutput is its inverse for areas, so the two must change together. The
 * divisions need source and output sizes above zero.
 */
#include "platform/capture/frame_geometry.h"

#include <algorithm>
#include <cstdint>

namespace velmora::platform {

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// An empty operand is left out, since the default rectangle at 0,0 would otherwise stretch the box
// to the origin.
PixelRect BoundingBox(const PixelRect& a, const PixelRect& b) {
  if (a.IsEmpty())
    return b;
  if (b.IsEmpty())
    return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

int QuarterTurns(int rotation) {
  switch (rotation) {
    case 1:
    case 90:
      return 1;
    case 2:
    case 180:
      return 2;
    case 3:
    case 270:
      return 3;
    default:
      return 0;
  }
}

FrameGeometry::FrameGeometry(int source_width, int source_height, int rotation, int output_width,
                             int output_height)
    : source_width_(source_width), source_height_(source_height), turns_(QuarterTurns(rotation)) {
  // An odd number of turns swaps the sides: 1920x1080 turned once is 1080x1920.
  const bool swapped = turns_ % 2 == 1;
  rotated_width_ = swapped ? source_height : source_width;
  rotated_height_ = swapped ? source_width : source_height;
  output_width_ = output_width > 0 ? output_width : rotated_width_;
  output_height_ = output_height > 0 ? output_height : rotated_height_;
}

bool FrameGeometry::IsIdentity() const {
  return turns_ == 0 && output_width_ == source_width_ && output_height_ == source_height_;
}

void FrameGeometry::OutputToSource(int ox, int oy, int& sx, int& sy) const {
  // Nearest source pixel of the rotated picture, then undo the rotation.
  const int rx = int(int64_t{ox} * rotated_width_ / output_width_);
  const int ry = int(int64_t{oy} * rotated_height_ / output_height_);
  switch (turns_) {
    case 1:  // clockwise: rotated (rx, ry) shows source (ry, H - 1 - rx)
      sx = ry;
      sy = source_height_ - 1 - rx;
      break;
    case 2:
      sx = source_width_ - 1 - rx;
      sy = source_height_ - 1 - ry;
      break;
    case 3:
      sx = source_width_ - 1 - ry;
      sy = rx;
      break;
    default:
      sx = rx;
      sy = ry;
  }
}

PixelRect FrameGeometry::SourceToOutput(const PixelRect& source) const {
  PixelRect r;
  switch (turns_) {
    case 1:
      r = {source_height_ - 1 - source.y2, source.x1, source_height_ - 1 - source.y1, source.x2};
      break;
    case 2:
      r = {source_width_ - 1 - source.x2, source_height_ - 1 - source.y2,
           source_width_ - 1 - source.x1, source_height_ - 1 - source.y1};
      break;
    case 3:
      r = {source.y1, source_width_ - 1 - source.x2, source.y2, source_width_ - 1 - source.x1};
      break;
    default:
      r = source;
  }
  // Every output pixel whose nearest source pixel lies in r.
  auto first_output = [](int rotated, int rotated_size, int output_size) {
    // Rounds up to invert the rounding down in OutputToSource. With 4 pixels shown as 10, source
    // pixel 1 starts at (10 + 3) / 4 = 3 and pixel 2 at 5, so pixel 1 covers 3..4. When shrinking,
    // a skipped source pixel gives an empty range.
    return int((int64_t{rotated} * output_size + rotated_size - 1) / rotated_size);
  };
  PixelRect out{first_output(r.x1, rotated_width_, output_width_),
                first_output(r.y1, rotated_height_, output_height_),
                first_output(r.x2 + 1, rotated_width_, output_width_) - 1,
                first_output(r.y2 + 1, rotated_height_, output_height_) - 1};
  return Intersect(out, {0, 0, output_width_ - 1, output_height_ - 1});
}

double FrameGeometry::Scale() const {
  return rotated_width_ > 0 ? double(output_width_) / rotated_width_ : 1.0;
}

namespace {

bool Close(const PixelRect& a, const PixelRect& b, int distance) {
  // Counts the pixels between the two: 0..9 and 20..29 have a gap of 10, neighbours 0, and
  // overlapping ranges a negative gap.
  const int gap_x = std::max(a.x1, b.x1) - std::min(a.x2, b.x2) - 1;
  const int gap_y = std::max(a.y1, b.y1) - std::min(a.y2, b.y2) - 1;
  return gap_x <= distance && gap_y <= distance;
}

}  // namespace

std::vector<PixelRect> MergeCloseRects(std::vector<PixelRect> rects, int distance) {
  std::erase_if(rects, [](const PixelRect& r) { return r.IsEmpty(); });
  bool merged = true;
  while (merged) {
    merged = false;
    // Restarts after a merge, because the grown box may now be close to a rectangle already
    // compared. Each merge removes one rectangle, so the loop ends.
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        if (Close(rects[i], rects[j], distance)) {
          rects[i] = BoundingBox(rects[i], rects[j]);
          rects.erase(rects.begin() + long(j));
          merged = true;
          break;
        }
      }
    }
  }
  return rects;
}

}  // namespace velmora::platform
