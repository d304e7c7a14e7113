/*
 * Draws repeatable desktop-like pictures and measures how far two pictures differ. A picture is
 * built in layers, each over the last: gradient, textured patch, then two windows filled with
 * small marks. It depends on size and frame number alone, so a test can draw the same picture
 * again for comparison.
 */
#include "tests/codec/test_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::testing {
namespace {

// Paints the part of the rectangle that lies inside the image, so callers may place windows partly
// or wholly outside. With x = -5 and w = 20, columns 0 to 14 are painted.
void FillRect(std::vector<std::uint8_t>& image, int width, int height, int x, int y, int w, int h,
              std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
    for (int column = std::max(x, 0); column < std::min(x + w, width); ++column) {
      std::uint8_t* p = image.data() + (static_cast<std::size_t>(row) * width + column) * 4;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

// The marks come from the seed and not from the place, so a window that moves keeps its text as
// long as its size is unchanged.
void DrawWindow(std::vector<std::uint8_t>& image, int width, int height, int x, int y, int w, int h,
                unsigned seed) {
  FillRect(image, width, height, x, y, w, 24, 160, 90, 40);             // title bar
  FillRect(image, width, height, x, y + 24, w, h - 24, 255, 255, 255);  // client area
  // Lines of glyph-like marks: 6 to 9 pixels wide, 10 tall, gaps between words.
  unsigned state = seed;
  for (int line_y = y + 34; line_y + 12 < y + h; line_y += 18) {
    int cursor = x + 10;
    while (cursor + 12 < x + w - 10) {
      // Unsigned arithmetic wraps by definition, so the sequence is the same on each run. The
      // upper bits are used below because the low bits of such a generator repeat quickly.
      state = state * 1103515245u + 12345u;
      const int glyph = 6 + static_cast<int>(state >> 16) % 4;
      if ((state >> 24) % 7 == 0) {
        cursor += 8;  // word gap
        // The cursor has already moved, so the loop still comes to an end.
        continue;
      }
      FillRect(image, width, height, cursor, line_y + 2, glyph - 2, 2, 30, 30, 30);
      FillRect(image, width, height, cursor, line_y, 2, 10, 30, 30, 30);
      FillRect(image, width, height, cursor + glyph - 3, line_y + 4, 2, 6, 30, 30, 30);
      cursor += glyph + 1;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> MakeDesktopImage(int width, int height, int frame) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      std::uint8_t* p = image.data() + (static_cast<std::size_t>(row) * width + column) * 4;
      // Integer division keeps this between 120 and 219, so the cast loses nothing.
      p[0] = static_cast<std::uint8_t>(120 + 100 * row / height);
      p[1] = static_cast<std::uint8_t>(60 + 60 * column / width);
      p[2] = static_cast<std::uint8_t>(40 + 40 * row / height);
      p[3] = 0;
    }
  }
  // A photo-like patch: smooth shapes with fine texture.
  for (int row = height / 2; row < height * 9 / 10; ++row) {
    for (int column = width / 20; column < width * 3 / 10; ++column) {
      std::uint8_t* p = image.data() + (static_cast<std::size_t>(row) * width + column) * 4;
      const double u = column * 0.05, v = row * 0.04;
      // Stays between 48 and 208, since the two waves add at most 80 either way.
      p[0] = static_cast<std::uint8_t>(128 + 60 * std::sin(u) + 20 * std::cos(3 * v));
      p[1] = static_cast<std::uint8_t>(128 + 50 * std::cos(v + u / 2));
      p[2] = static_cast<std::uint8_t>(128 + 70 * std::sin(v) * std::cos(u / 3));
    }
  }
  const int shift = frame * 8;
  // Per frame this window moves 8 pixels right, the next one 4 left and 2 down. The second is
  // drawn later and covers the first where they overlap.
  DrawWindow(image, width, height, width / 8 + shift, height / 10, width / 2, height / 2, 11);
  DrawWindow(image, width, height, width / 2 - shift / 2, height / 3 + shift / 4, width * 2 / 5,
             height / 2, 29);
  return image;
}

double Psnr(const std::uint8_t* a, int a_stride, const std::uint8_t* b, int b_stride, int width,
            int height) {
  double squared = 0;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* pa = a + static_cast<std::size_t>(row) * a_stride;
    const std::uint8_t* pb = b + static_cast<std::size_t>(row) * b_stride;
    for (int i = 0; i < width * 4; ++i) {
      // The fourth byte of a pixel carries no colour and may differ between sources.
      if (i % 4 == 3) {
        continue;
      }
      const double d = static_cast<double>(pa[i]) - pb[i];
      squared += d * d;
    }
  }
  // Three colour samples count per pixel.
  const double mean = squared / (static_cast<double>(width) * height * 3);
  // Identical pictures would divide by zero. A mean squared error of 1 gives about 48.1 dB.
  return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace velmora::testing
