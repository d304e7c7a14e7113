// Integer points, sizes and rectangles in pixels, and 32-bit ARGB colours.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora::platform {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive, as in the window system the program is written against.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Rect FromXywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    return r.IsEmpty() ? Rect{} : r;
  }
  Rect Union(const Rect& o) const {
    if (IsEmpty())
      return o;
    if (o.IsEmpty())
      return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// 0xAARRGGBB, straight (not premultiplied) alpha.
using Color = uint32_t;

constexpr Color Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (Color{a} << 24) | (Color{r} << 16) | (Color{g} << 8) | Color{b};
}
constexpr uint8_t AlphaOf(Color c) {
  return static_cast<uint8_t>(c >> 24);
}
constexpr uint8_t RedOf(Color c) {
  return static_cast<uint8_t>(c >> 16);
}
constexpr uint8_t GreenOf(Color c) {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t BlueOf(Color c) {
  return static_cast<uint8_t>(c);
}
// A 0x00BBGGRR colour reference as the program's settings and menus store them, made opaque.
constexpr Color FromColorRef(uint32_t ref) {
  return Argb(0xFF, static_cast<uint8_t>(ref), static_cast<uint8_t>(ref >> 8),
              static_cast<uint8_t>(ref >> 16));
}

// The skin's transparent colour.
constexpr Color kMagentaKey = 0xFFFF00FF;

}  // namespace velmora::platform
