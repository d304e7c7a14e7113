// The receiver's screen: pixels stored as B, G, R, unused (4 bytes each, rows top-down).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::receiver {

struct Bgrx {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
};

class Canvas {
 public:
  // Starts black. A size of zero (or less) on either side makes an empty canvas.
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint8_t* data() const { return pixels_.data(); }
  Bgrx Pixel(int x, int y) const;

  // Whether the rectangle (inclusive corners) lies wholly on the canvas.
  bool Contains(int x1, int y1, int x2, int y2) const;
  // Copies a width x height image of B, G, R, unused pixels to (x, y). The caller checks
  // Contains first.
  void Paste(int x, int y, int width, int height, const std::uint8_t* bgrx);
  void Clear();

  // Writes the canvas as an 8-bit RGB PNG file; false with `error` set on failure.
  bool SavePng(const std::filesystem::path& path, std::string& error) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace velmora::receiver
