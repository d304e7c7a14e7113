// Raster operations on a surface, in coordinates relative to an origin and clipped to a rectangle.
// Nothing is ever written outside the clip rectangle or the surface.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

namespace velmora::platform {

// A 5x5 colour matrix in the row-vector convention: [r g b a 1] * M, values 0..1.
using ColorMatrix = std::array<std::array<float, 5>, 5>;
ColorMatrix IdentityColorMatrix();

struct ImageAttributes {
  // Source pixels of exactly this colour (alpha included) are not drawn.
  std::optional<Color> color_key;
  std::optional<ColorMatrix> color_matrix;
};

enum class GradientDirection { kVertical, kHorizontal };

class Canvas {
 public:
  // Draws on the whole surface with the origin at its top-left corner.
  explicit Canvas(Surface& target);
  // Draws with (0, 0) at `origin` of the surface, clipped to `clip` (surface coordinates).
  Canvas(Surface& target, Point origin, Rect clip);

  Surface& target() { return target_; }
  Point origin() const { return origin_; }
  // The clip rectangle in canvas coordinates.
  Rect ClipRect() const { return clip_.Offset(-origin_.x, -origin_.y); }
  // Narrows the clip to `r` (canvas coordinates).
  void IntersectClip(const Rect& r);

  // Replaces the pixels of `r` with `c` (source-over when `c` is not opaque).
  void FillRect(const Rect& r, Color c);
  // Fills `r` in `steps` equal bands from `from` (top or left) to `to` (bottom or right);
  // steps 0 means one band per pixel row or column. Every row of `r` is painted.
  void FillGradient(const Rect& r, Color from, Color to, GradientDirection dir, int steps = 0);
  // Fills `r` with an 8x8 monochrome pattern (bit 7 of byte 0 is the top-left pixel) anchored at
  // the canvas origin: set bits take `fg`, clear bits `bg`.
  void FillPattern(const Rect& r, const std::array<uint8_t, 8>& pattern, Color fg, Color bg);
  void DrawLine(Point a, Point b, Color c);
  void DrawRect(const Rect& r, Color c);
  // Even-odd scan-line fill of the polygon through `points`.
  void FillPolygon(std::span<const Point> points, Color c);
  // Fills the pixels of `region` (canvas coordinates).
  void FillRegion(const class Region& region, Color c);
  // A one-pixel sunken edge: shadow on the top and left, highlight on the bottom and right.
  void DrawSunkenEdge(const Rect& r, Color shadow, Color highlight);
  // Copies pixels unchanged (alpha included).
  void Blit(const Surface& src, const Rect& src_rect, Point dst);
  // Draws `src_rect` of `src` into `dst_rect`, scaled bilinearly when the sizes differ, with the
  // colour key and colour matrix of `attrs`, composited source-over.
  void DrawImage(const Surface& src, const Rect& src_rect, const Rect& dst_rect,
                 const ImageAttributes& attrs = {});
  // Source-over of one pixel at canvas coordinates, clipped.
  void BlendPixel(int x, int y, Color c);

 private:
  Rect ToSurface(const Rect& r) const { return r.Offset(origin_.x, origin_.y).Intersect(clip_); }

  Surface& target_;
  Point origin_;
  Rect clip_;
};

// Source-over of straight-alpha colours.
Color BlendOver(Color dst, Color src);

}  // namespace velmora::platform
