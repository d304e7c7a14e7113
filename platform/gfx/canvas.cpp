/*
 * Clips and composites 32-bit ARGB pixels onto a surface that the canvas refers to but does not
 * own. Shapes arrive in canvas coordinates and pass through ToSurface, which adds the origin and
 * intersects with the clip, so the loops behind it write rows without testing each pixel; lines go
 * through BlendPixel, which tests the clip itself. Outlines, gradients, polygons and regions are
 * broken into FillRect calls and inherit its clipping and blending. The clip starts within the
 * surface bounds and is only intersected further, which keeps row accesses in range.
 */
#include "platform/gfx/canvas.h"

#include "platform/gfx/region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velmora::platform {
namespace {

// Clamps before the cast, so that -3 becomes 0 and 300 becomes 255 instead of wrapping round.
uint8_t ClampByte(float v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Color ApplyMatrix(Color c, const ColorMatrix& m) {
  // The constant fifth input turns row 4 of the matrix into an offset: an identity matrix with 0.2
  // in m[4][0] adds 51 to red.
  const float in[5] = {RedOf(c) / 255.f, GreenOf(c) / 255.f, BlueOf(c) / 255.f, AlphaOf(c) / 255.f,
                       1.f};
  float out[4];
  for (int col = 0; col < 4; ++col) {
    float v = 0;
    for (int row = 0; row < 5; ++row)
      v += in[row] * m[row][col];
    out[col] = v * 255.f;
  }
  return Argb(ClampByte(out[3]), ClampByte(out[0]), ClampByte(out[1]), ClampByte(out[2]));
}

// A source pixel after the colour key and the colour matrix.
Color Filtered(Color c, const ImageAttributes& attrs) {
  // The key is tested on the source colour before the matrix, so a matrix that raises alpha cannot
  // make a keyed pixel visible.
  if (attrs.color_key && c == *attrs.color_key)
    return 0;
  if (attrs.color_matrix)
    return ApplyMatrix(c, *attrs.color_matrix);
  return c;
}

// Alpha runs from 0 to 1, while the colour channels keep their 0 to 255 scale multiplied by that
// alpha.
struct Premul {
  float a, r, g, b;
};

Premul ToPremul(Color c) {
  const float a = AlphaOf(c) / 255.f;
  return {a, RedOf(c) * a, GreenOf(c) * a, BlueOf(c) * a};
}

Color FromPremul(const Premul& p) {
  // Guards the divisions below. Otherwise alpha 0.5 with a stored red of 100 gives back red 200
  // and alpha 128.
  if (p.a <= 0.f)
    return 0;
  return Argb(ClampByte(p.a * 255.f), ClampByte(p.r / p.a), ClampByte(p.g / p.a),
              ClampByte(p.b / p.a));
}

uint8_t Lerp(uint8_t a, uint8_t b, int num, int den) {
  // Computed in int because the difference can be negative. The division truncates towards zero:
  // from 10 to 0 at 1/3 gives 10 - 3 = 7.
  return static_cast<uint8_t>(a + (static_cast<int>(b) - a) * num / den);
}

Color LerpColor(Color a, Color b, int num, int den) {
  if (den <= 0)
    return a;
  return Argb(Lerp(AlphaOf(a), AlphaOf(b), num, den), Lerp(RedOf(a), RedOf(b), num, den),
              Lerp(GreenOf(a), GreenOf(b), num, den), Lerp(BlueOf(a), BlueOf(b), num, den));
}

}  // namespace

ColorMatrix IdentityColorMatrix() {
  ColorMatrix m{};
  for (int i = 0; i < 5; ++i)
    m[i][i] = 1.f;
  return m;
}

Color BlendOver(Color dst, Color src) {
  const uint32_t sa = AlphaOf(src);
  if (sa == 255)
    return src;
  if (sa == 0)
    return dst;
  const uint32_t da = AlphaOf(dst);
  // Half-transparent white (alpha 128) over opaque black gives 128 * 255 + 255 * 127 = 65025,
  // which is alpha 255, and each channel comes out as 128. The largest products stay far below the
  // 32-bit limit.
  const uint32_t out_a = sa * 255 + da * (255 - sa);  // scaled by 255
  if (out_a == 0)
    return 0;
  auto channel = [&](uint32_t s, uint32_t d) {
    return static_cast<uint8_t>((s * sa * 255 + d * da * (255 - sa) + out_a / 2) / out_a);
  };
  return Argb(static_cast<uint8_t>((out_a + 127) / 255), channel(RedOf(src), RedOf(dst)),
              channel(GreenOf(src), GreenOf(dst)), channel(BlueOf(src), BlueOf(dst)));
}

Canvas::Canvas(Surface& target) : target_(target), clip_(target.bounds()) {}

Canvas::Canvas(Surface& target, Point origin, Rect clip)
    : target_(target), origin_(origin), clip_(clip.Intersect(target.bounds())) {}

void Canvas::IntersectClip(const Rect& r) {
  // The clip is stored in surface coordinates, hence the shift. A rectangle that misses it leaves
  // the clip empty, and later drawing has no effect.
  clip_ = clip_.Intersect(r.Offset(origin_.x, origin_.y));
}

void Canvas::BlendPixel(int x, int y, Color c) {
  const int sx = x + origin_.x;
  const int sy = y + origin_.y;
  if (!clip_.Contains({sx, sy}))
    return;
  uint32_t& p = target_.Row(sy)[sx];
  p = BlendOver(p, c);
}

void Canvas::FillRect(const Rect& r, Color c) {
  const Rect s = ToSurface(r);
  for (int y = s.top; y < s.bottom; ++y) {
    uint32_t* row = target_.Row(y);
    // BlendOver would return an opaque colour as it is, so the row can be filled without reading
    // the destination.
    if (AlphaOf(c) == 255) {
      std::fill(row + s.left, row + s.right, c);
    } else {
      for (int x = s.left; x < s.right; ++x)
        row[x] = BlendOver(row[x], c);
    }
  }
}

void Canvas::FillGradient(const Rect& r, Color from, Color to, GradientDirection dir, int steps) {
  if (r.IsEmpty())
    return;
  const int length = dir == GradientDirection::kVertical ? r.Height() : r.Width();
  // More bands than pixels would leave some of them empty, so the count is capped at one per row
  // or column.
  if (steps <= 0 || steps > length)
    steps = length;
  // Band i covers [i * length / steps, (i + 1) * length / steps): the bands tile the whole
  // rectangle, so no remainder is left unpainted.
  for (int i = 0; i < steps; ++i) {
    // With length 10 and 3 steps the bands are 0-3, 3-6 and 6-10.
    const int begin = i * length / steps;
    const int end = (i + 1) * length / steps;
    // Dividing by steps - 1 makes the last band exactly `to`; a single band takes `from`.
    const Color c = LerpColor(from, to, i, std::max(1, steps - 1));
    if (dir == GradientDirection::kVertical) {
      FillRect({r.left, r.top + begin, r.right, r.top + end}, c);
    } else {
      FillRect({r.left + begin, r.top, r.left + end, r.bottom}, c);
    }
  }
}

void Canvas::FillPattern(const Rect& r, const std::array<uint8_t, 8>& pattern, Color fg, Color bg) {
  const Rect s = ToSurface(r);
  for (int y = s.top; y < s.bottom; ++y) {
    // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
    // again: one row above the origin uses pattern row 7.
    const uint8_t bits = pattern[static_cast<size_t>(((y - origin_.y) % 8 + 8) % 8)];
    for (int x = s.left; x < s.right; ++x) {
      const int bit = ((x - origin_.x) % 8 + 8) % 8;
      uint32_t& p = target_.Row(y)[x];
      p = BlendOver(p, (bits & (0x80 >> bit)) ? fg : bg);
    }
  }
}

void Canvas::DrawLine(Point a, Point b, Color c) {
  // Bresenham; the end point is drawn too.
  int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  // dy is kept negative so that one error term serves both axes. Both tests below may pass in the
  // same round, giving a diagonal step: (0,0) to (3,1) draws (0,0), (1,0), (2,1), (3,1).
  int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    BlendPixel(a.x, a.y, c);
    if (a == b)
      break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      a.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      a.y += sy;
    }
  }
}

void Canvas::DrawRect(const Rect& r, Color c) {
  if (r.IsEmpty())
    return;
  FillRect({r.left, r.top, r.right, r.top + 1}, c);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
  // The sides leave out the top and bottom rows, which already cover the corners; a translucent
  // colour would otherwise be blended there twice.
  FillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, c);
  FillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, c);
}

void Canvas::FillPolygon(std::span<const Point> points, Color c) {
  if (points.size() < 3)
    return;
  int top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<int> xs;
  for (int y = top; y <= bottom; ++y) {
    // Vertices have integer coordinates, so a scan line through the pixel centres never meets one,
    // and a closed outline crosses it an even number of times.
    const double cy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      const Point& q = points[(i + 1) % points.size()];
      // Keeps only edges with ends on opposite sides of the scan line. This also drops horizontal
      // edges, which would divide by zero below.
      if ((p.y <= cy) == (q.y <= cy))
        continue;
      const double x = p.x + (cy - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y);
      xs.push_back(static_cast<int>(std::lround(x)));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as entry and exit. For the triangle (0,0), (4,0), (0,4), row 0
    // crosses at 0 and 3.5, rounded to 4, and fills pixels 0 to 3.
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      FillRect({xs[i], y, xs[i + 1], y + 1}, c);
  }
}

void Canvas::FillRegion(const Region& region, Color c) {
  for (const Region::Span& s : region.spans())
    FillRect({s.left, s.y, s.right, s.y + 1}, c);
}

void Canvas::DrawSunkenEdge(const Rect& r, Color shadow, Color highlight) {
  if (r.IsEmpty())
    return;
  // The shadow stops one pixel short at the top right and bottom left, leaving both corners to the
  // highlight.
  FillRect({r.left, r.top, r.right - 1, r.top + 1}, shadow);
  FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, shadow);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, highlight);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, highlight);
}

void Canvas::Blit(const Surface& src, const Rect& src_rect, Point dst) {
  const Rect from = src_rect.Intersect(src.bounds());
  const Rect to =
      ToSurface(Rect::FromXywh(dst.x + from.left - src_rect.left, dst.y + from.top - src_rect.top,
                               from.Width(), from.Height()));
  // Subtracting dx or dy from a surface coordinate gives the source coordinate. Cutting the source
  // at its left or top edge moves the destination by the same amount, so the remaining pixels keep
  // their places.
  const int dx = dst.x + origin_.x - src_rect.left;
  const int dy = dst.y + origin_.y - src_rect.top;
  for (int y = to.top; y < to.bottom; ++y) {
    const uint32_t* s = src.Row(y - dy);
    std::copy(s + (to.left - dx), s + (to.right - dx), target_.Row(y) + to.left);
  }
}

void Canvas::DrawImage(const Surface& src, const Rect& src_rect, const Rect& dst_rect,
                       const ImageAttributes& attrs) {
  const Rect from = src_rect.Intersect(src.bounds());
  if (from.IsEmpty() || dst_rect.IsEmpty())
    return;
  const Rect to = ToSurface(dst_rect);
  const bool unscaled =
      from.Width() == dst_rect.Width() && from.Height() == dst_rect.Height() && from == src_rect;
  // The scale comes from the whole destination rectangle, not the clipped one, so a partial redraw
  // samples the same positions as a full one.
  const double sx = static_cast<double>(from.Width()) / dst_rect.Width();
  const double sy = static_cast<double>(from.Height()) / dst_rect.Height();
  for (int y = to.top; y < to.bottom; ++y) {
    uint32_t* row = target_.Row(y);
    const int dy = y - origin_.y - dst_rect.top;
    for (int x = to.left; x < to.right; ++x) {
      const int dx = x - origin_.x - dst_rect.left;
      Color c;
      if (unscaled) {
        c = Filtered(src.Pixel(from.left + dx, from.top + dy), attrs);
      } else {
        // Bilinear between the four nearest source pixel centres, in premultiplied space so that
        // keyed (transparent) neighbours do not bleed their colour.
        const double fx = std::clamp((dx + 0.5) * sx - 0.5, 0.0, from.Width() - 1.0);
        const double fy = std::clamp((dy + 0.5) * sy - 0.5, 0.0, from.Height() - 1.0);
        // Stretching 2 pixels to 4 gives positions 0, 0.25, 0.75 and 1 after clamping. The second
        // neighbour is capped at the last column or row, so edge pixels repeat and nothing outside
        // `from` is read.
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const int x1 = std::min(x0 + 1, from.Width() - 1), y1 = std::min(y0 + 1, from.Height() - 1);
        const float wx = static_cast<float>(fx - x0), wy = static_cast<float>(fy - y0);
        const Premul p00 = ToPremul(Filtered(src.Pixel(from.left + x0, from.top + y0), attrs));
        const Premul p10 = ToPremul(Filtered(src.Pixel(from.left + x1, from.top + y0), attrs));
        const Premul p01 = ToPremul(Filtered(src.Pixel(from.left + x0, from.top + y1), attrs));
        const Premul p11 = ToPremul(Filtered(src.Pixel(from.left + x1, from.top + y1), attrs));
        auto mix = [&](float a, float b, float cc, float d) {
          return (a * (1 - wx) + b * wx) * (1 - wy) + (cc * (1 - wx) + d * wx) * wy;
        };
        c = FromPremul({mix(p00.a, p10.a, p01.a, p11.a), mix(p00.r, p10.r, p01.r, p11.r),
                        mix(p00.g, p10.g, p01.g, p11.g), mix(p00.b, p10.b, p01.b, p11.b)});
      }
      row[x] = BlendOver(row[x], c);
    }
  }
}

}  // namespace velmora::platform
