// A small anti-aliased vector rasteriser for the skin pictures: shapes are signed distance
// functions, painted with exact per-pixel coverage over a premultiplied RGBA canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace skin_art {

struct Color {
  float r = 0, g = 0, b = 0;  // 0..1
};

Color Rgb(uint32_t hex);
Color Mix(Color a, Color b, float t);

struct Point {
  float x = 0, y = 0;
};

// Signed distance in pixels from a point to a shape's edge: negative inside.
using Shape = std::function<float(Point)>;

Shape RoundRect(float x, float y, float w, float h, float radius);
Shape Circle(float cx, float cy, float radius);
Shape Ring(float cx, float cy, float radius, float width);
// A line segment with round ends, `width` wide.
Shape Line(Point a, Point b, float width);
// An arc of a circle stroked `width` wide, from angle a0 to a1 (radians, clockwise on screen
// from the positive x axis), with round ends.
Shape Arc(float cx, float cy, float radius, float a0, float a1, float width);
// A convex or concave polygon (even-odd inside test).
Shape Polygon(std::vector<Point> points);
// A polygon with its corners rounded by `radius`.
Shape RoundedPolygon(std::vector<Point> points, float radius);
Shape Union(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);

using Paint = std::function<Color(Point)>;
Paint Solid(Color c);
// Vertical gradient from `top` at y0 to `bottom` at y1.
Paint VerticalGradient(float y0, Color top, float y1, Color bottom);

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Paints are clipped to the current clip rectangle and shifted by the current origin, so one
  // frame of a strip can be painted in its own coordinates.
  void SetFrame(int x, int y, int w, int h);

  void Fill(const Shape& shape, const Paint& paint, float opacity = 1.0f);
  void Fill(const Shape& shape, Color color, float opacity = 1.0f) {
    Fill(shape, Solid(color), opacity);
  }
  // Fills the whole frame.
  void FillFrame(const Paint& paint);

  // Opaque RGB pixels: where nothing was painted the colour key (magenta); where the paint only
  // partly covers a pixel it is blended over `matte`, the colour the picture will sit on, so
  // edges stay smooth without a magenta fringe.
  std::vector<uint8_t> ToRgb(Color matte) const;

 private:
  struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;  // premultiplied
  };
  int width_;
  int height_;
  int ox_ = 0, oy_ = 0, cw_ = 0, ch_ = 0;
  std::vector<Pixel> pixels_;
};

}  // namespace skin_art
