/*
 * Keeps the screen as one tightly packed buffer, in which pixel (x, y) starts at byte (y * width +
 * x) * 4. Reading and pasting do no bounds checks, so callers must stay inside the canvas.
 */
#include "tools/receiver-image/canvas.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace velmora::receiver {

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(width > 0 ? std::max(height, 0) : 0),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4, 0) {
  // Makes both sides zero when either is, so testing the width alone is enough to detect an empty
  // canvas.
  if (height_ == 0) {
    width_ = 0;
  }
}

Bgrx Canvas::Pixel(int x, int y) const {
  const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {p[0], p[1], p[2]};
}

// False for every rectangle on an empty canvas, because x2 >= 0 cannot be below a width of 0.
bool Canvas::Contains(int x1, int y1, int x2, int y2) const {
  return x1 >= 0 && y1 >= 0 && x1 <= x2 && y1 <= y2 && x2 < width_ && y2 < height_;
}

void Canvas::Paste(int x, int y, int width, int height, const std::uint8_t* bgrx) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    std::memcpy(pixels_.data() + (static_cast<std::size_t>(y + row) * width_ + x) * 4,
                bgrx + row * row_bytes, row_bytes);
  }
}

void Canvas::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
}

bool Canvas::SavePng(const std::filesystem::path& path, std::string& error) const {
  if (width_ == 0) {
    error = "empty canvas";
    return false;
  }
  // PNG_FORMAT_RGB wants red first and no fourth byte, so blue and red change places.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * height_ * 3);
  for (std::size_t i = 0, n = static_cast<std::size_t>(width_) * height_; i < n; ++i) {
    rgb[i * 3] = pixels_[i * 4 + 2];
    rgb[i * 3 + 1] = pixels_[i * 4 + 1];
    rgb[i * 3 + 2] = pixels_[i * 4];
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGB;
  // The row stride of 0 tells libpng that the rows are packed without padding.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = std::string("cannot write PNG ") + path.string() + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace velmora::receiver
