/*
 * Turns shapes into pixels: the factories return closures giving the signed distance from a point
 * to an edge, and Fill evaluates them over the current frame to get a coverage per pixel. That
 * coverage blends the paint into premultiplied pixels, so later fills lie over earlier ones.
 * SetFrame selects the part of the canvas that following fills work on, and ToRgb finally flattens
 * the whole canvas to opaque bytes.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skin_art {
namespace {

float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

// Projects p onto the segment and clamps the position to its ends. For a = (0, 0), b = (10, 0) and
// p = (13, 4), t is cut from 1.3 to 1 and the distance is 5. A segment of zero length uses t = 0,
// which avoids dividing by zero.
float SegmentDistance(Point p, Point a, Point b) {
  const float px = p.x - a.x, py = p.y - a.y;
  const float bx = b.x - a.x, by = b.y - a.y;
  const float len2 = bx * bx + by * by;
  const float t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.0f, 1.0f) : 0.0f;
  return Length(px - bx * t, py - by * t);
}

float PolygonDistance(const std::vector<Point>& v, Point p) {
  float d = 1e9f;
  bool inside = false;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    d = std::min(d, SegmentDistance(p, v[j], v[i]));
    // Each edge crossed by a ray to the right of p flips the state. The first test also rules out
    // horizontal edges, so the division below it cannot be by zero.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
      inside = !inside;
    }
  }
  return inside ? -d : d;
}

}  // namespace

Color Rgb(uint32_t hex) {
  return Color{((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f};
}

Color Mix(Color a, Color b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Shape RoundRect(float x, float y, float w, float h, float radius) {
  radius = std::min({radius, w / 2, h / 2});
  const float cx = x + w / 2, cy = y + h / 2;
  return [=](Point p) {
    // qx and qy measure how far p lies beyond the rectangle shrunk by the radius. The positive
    // parts give the distance outside it, corners included, and the min term the depth inside. At
    // the centre of a 10 x 10 square with radius 2 both are -3, giving -5.
    const float qx = std::fabs(p.x - cx) - (w / 2 - radius);
    const float qy = std::fabs(p.y - cy) - (h / 2 - radius);
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           radius;
  };
}

Shape Circle(float cx, float cy, float radius) {
  return [=](Point p) { return Length(p.x - cx, p.y - cy) - radius; };
}

Shape Ring(float cx, float cy, float radius, float width) {
  return [=](Point p) { return std::fabs(Length(p.x - cx, p.y - cy) - radius) - width / 2; };
}

Shape Line(Point a, Point b, float width) {
  return [=](Point p) { return SegmentDistance(p, a, b) - width / 2; };
}

Shape Arc(float cx, float cy, float radius, float a0, float a1, float width) {
  const Point e0{cx + radius * std::cos(a0), cy + radius * std::sin(a0)};
  const Point e1{cx + radius * std::cos(a1), cy + radius * std::sin(a1)};
  return [=](Point p) {
    float angle = std::atan2(p.y - cy, p.x - cx);
    // Bring the angle into [a0, a0 + 2 pi).
    const float two_pi = 2 * std::numbers::pi_v<float>;
    while (angle < a0)
      angle += two_pi;
    while (angle >= a0 + two_pi)
      angle -= two_pi;
    // Beyond the sweep the nearer end point counts, which forms the round ends. With a sweep of
    // -50 to 250 degrees, a point at -160 has become 200 and lies on the arc.
    if (angle <= a1) {
      return std::fabs(Length(p.x - cx, p.y - cy) - radius) - width / 2;
    }
    return std::min(Length(p.x - e0.x, p.y - e0.y), Length(p.x - e1.x, p.y - e1.y)) - width / 2;
  };
}

Shape Polygon(std::vector<Point> points) {
  return [points = std::move(points)](Point p) { return PolygonDistance(points, p); };
}

Shape RoundedPolygon(std::vector<Point> points, float radius) {
  // Shrink towards the centroid by the radius, then round by offsetting the distance.
  Point c{0, 0};
  for (const Point& q : points) {
    c.x += q.x / points.size();
    c.y += q.y / points.size();
  }
  for (Point& q : points) {
    const float dx = q.x - c.x, dy = q.y - c.y;
    const float len = Length(dx, dy);
    // With radius 10 a corner 50 from the centroid moves to 36, and the later offset rounds it
    // with 7. The max stops short corners from passing through the centroid.
    const float scale = len > 0 ? std::max(0.0f, len - radius * 1.4f) / len : 0.0f;
    q = Point{c.x + dx * scale, c.y + dy * scale};
  }
  return [points = std::move(points), radius](Point p) {
    return PolygonDistance(points, p) - radius * 0.7f;
  };
}

Shape Union(Shape a, Shape b) {
  return [=](Point p) { return std::min(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape b) {
  // Negating b swaps its inside and outside, so only points in a and outside b stay negative.
  return [=](Point p) { return std::max(a(p), -b(p)); };
}
Shape Intersect(Shape a, Shape b) {
  return [=](Point p) { return std::max(a(p), b(p)); };
}

Paint Solid(Color c) {
  return [=](Point) { return c; };
}

Paint VerticalGradient(float y0, Color top, float y1, Color bottom) {
  return [=](Point p) {
    // Points above y0 or below y1 take the end colours; an empty or reversed range gives top
    // throughout.
    const float t = y1 > y0 ? std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
    return Mix(top, bottom, t);
  };
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), cw_(width), ch_(height), pixels_(width * height) {}

// The rectangle must lie within the canvas, because Fill computes pixel indices from it without
// clipping.
void Canvas::SetFrame(int x, int y, int w, int h) {
  ox_ = x;
  oy_ = y;
  cw_ = w;
  ch_ = h;
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity) {
  // 4 x 4 samples per pixel on top of the distance-based coverage keep thin shapes smooth.
  constexpr int kSub = 4;
  for (int y = 0; y < ch_; ++y) {
    for (int x = 0; x < cw_; ++x) {
      const Point centre{x + 0.5f, y + 0.5f};
      const float d = shape(centre);
      float coverage;
      // A pixel's corners are about 0.71 from its centre, so at a distance of 1 no edge crosses it
      // and sampling can be skipped.
      if (d <= -1.0f) {
        coverage = 1.0f;
      } else if (d >= 1.0f) {
        coverage = 0.0f;
      } else {
        int inside = 0;
        for (int sy = 0; sy < kSub; ++sy) {
          for (int sx = 0; sx < kSub; ++sx) {
            const Point s{x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub};
            inside += shape(s) <= 0 ? 1 : 0;
          }
        }
        coverage = inside / float(kSub * kSub);
      }
      coverage *= opacity;
      if (coverage <= 0) {
        continue;
      }
      const Color c = paint(centre);
      Pixel& px = pixels_[(oy_ + y) * width_ + ox_ + x];
      // Source-over blending on premultiplied values: coverage 0.5 over alpha 0.5 gives alpha
      // 0.75.
      px.r = c.r * coverage + px.r * (1 - coverage);
      px.g = c.g * coverage + px.g * (1 - coverage);
      px.b = c.b * coverage + px.b * (1 - coverage);
      px.a = coverage + px.a * (1 - coverage);
    }
  }
}

void Canvas::FillFrame(const Paint& paint) {
  // Any distance of -1 or less counts as fully covered, so the constant fills every pixel without
  // sampling.
  Fill([](Point) { return -10.0f; }, paint);
}

std::vector<uint8_t> Canvas::ToRgb(Color matte) const {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width_) * height_ * 3);
  const auto to_byte = [](float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (int i = 0; i < width_ * height_; ++i) {
    const Pixel& px = pixels_[i];
    uint8_t r, g, b;
    if (px.a < 0.1f) {  // all but invisible: the colour key
      r = 255, g = 0, b = 255;
    } else {
      // The stored colour is already weighted by alpha, so only the matte is scaled, by the
      // remaining share.
      r = to_byte(px.r + matte.r * (1 - px.a));
      g = to_byte(px.g + matte.g * (1 - px.a));
      b = to_byte(px.b + matte.b * (1 - px.a));
      if (r == 255 && g == 0 && b == 255) {
        g = 1;  // never produce the key by accident
      }
    }
    rgb[3 * i] = r;
    rgb[3 * i + 1] = g;
    rgb[3 * i + 2] = b;
  }
  return rgb;
}

}  // namespace skin_art
