// Decoded RGB pictures for the skin tests, and a tiny compositor over them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skin_test {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kColourKey{255, 0, 255};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Picture() = default;
  Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(w * h, fill) {}
  Rgb& at(int x, int y) { return pixels[y * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[y * width + x]; }
};

std::optional<Picture> DecodePng(std::span<const unsigned char> png);
bool WritePng(const Picture& picture, const std::string& path);

// Frame `frame` of a strip of `frames` frames at (x, y), unscaled, magenta left out.
void DrawFrameKeyed(Picture& target, const Picture& strip, int frames, int frame, int x, int y);
// The whole picture scaled (nearest pixel) into the rectangle, without colour key.
void DrawStretched(Picture& target, const Picture& source, int x, int y, int w, int h);
// `source` enlarged by an integer factor at (x, y).
void DrawEnlarged(Picture& target, const Picture& source, int factor, int x, int y);

}  // namespace skin_test
