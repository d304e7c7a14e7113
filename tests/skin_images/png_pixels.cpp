/*
 * Turns PNG bytes into RGB pictures and back through libpng's simplified API, and copies one
 * picture onto another pixel by pixel. Reading and writing both use three bytes a pixel, the
 * layout of Rgb, so libpng works directly on the pixel vector. The drawing functions change only
 * the target and drop what falls past its right and bottom edges.
 */
#include "png_pixels.h"

#include <png.h>

#include <cstring>

namespace skin_test {

std::optional<Picture> DecodePng(std::span<const unsigned char> png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return std::nullopt;
  }
  // The header read above filled in the file's own format; overriding it here makes libpng convert
  // whatever the file holds.
  image.format = PNG_FORMAT_RGB;
  Picture picture(image.width, image.height, Rgb{});
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

bool WritePng(const Picture& picture, const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

void DrawFrameKeyed(Picture& target, const Picture& strip, int frames, int frame, int x, int y) {
  frames = frames <= 0 ? 1 : frames;
  // An out-of-range frame falls back to the first one.
  frame = (frame < 0 || frame >= frames) ? 0 : frame;
  const int fw = strip.width / frames;
  for (int sy = 0; sy < strip.height; ++sy) {
    for (int sx = 0; sx < fw; ++sx) {
      const int tx = x + sx, ty = y + sy;
      if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height) {
        continue;
      }
      const Rgb& p = strip.at(frame * fw + sx, sy);
      if (!(p == kColourKey)) {
        target.at(tx, ty) = p;
      }
    }
  }
}

void DrawStretched(Picture& target, const Picture& source, int x, int y, int w, int h) {
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) {
      if (x + tx < 0 || y + ty < 0 || x + tx >= target.width || y + ty >= target.height) {
        continue;
      }
      // Integer division picks the nearest source column: from 4 columns to w = 10, tx 0 to 2 read
      // column 0 and tx 9 reads column 3.
      target.at(x + tx, y + ty) = source.at(tx * source.width / w, ty * source.height / h);
    }
  }
}

void DrawEnlarged(Picture& target, const Picture& source, int factor, int x, int y) {
  for (int sy = 0; sy < source.height * factor; ++sy) {
    for (int sx = 0; sx < source.width * factor; ++sx) {
      if (x + sx < target.width && y + sy < target.height) {
        target.at(x + sx, y + sy) = source.at(sx / factor, sy / factor);
      }
    }
  }
}

}  // namespace skin_test
