// An owned ARGB32 pixel buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/geometry.h"

namespace velmora::platform {

// Rows lie one after another without padding, so pixel (x, y) is element y * width_ + x of
// pixels_, which holds width_ * height_ entries.
class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, Color fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {width_, height_}; }
  Rect bounds() const { return {0, 0, width_, height_}; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  // Nothing is range-checked: y must be in 0..height-1, and the pointer goes stale once Resize
  // reallocates.
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  Color Pixel(int x, int y) const { return Row(y)[x]; }
  void SetPixel(int x, int y, Color c) { Row(y)[x] = c; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  void Resize(int width, int height, Color fill = 0);
  void Fill(Color c);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace velmora::platform
