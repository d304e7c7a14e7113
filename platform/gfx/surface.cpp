/*
 * Sizes and fills the pixel buffer, treating negative dimensions as zero.
 */
#include "platform/gfx/surface.h"

#include <algorithm>

namespace velmora::platform {

Surface::Surface(int width, int height, Color fill) {
  Resize(width, height, fill);
}

void Surface::Resize(int width, int height, Color fill) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Overwrites all old pixels; the cast makes the multiplication run in size_t, not int.
  pixels_.assign(static_cast<size_t>(width_) * height_, fill);
}

void Surface::Fill(Color c) {
  std::fill(pixels_.begin(), pixels_.end(), c);
}

}  // namespace velmora::platform
