/*
 * Draws small symbols by building shapes and filling them onto the canvas one part after another,
 * blending each part over what is already there. Functions taking a Place use offsets that are
 * fractions of its size around its centre, so a drawing keeps its proportions at any size, while
 * line widths come separately from the stroke. Bars and Digit work from a top left corner instead.
 * Coordinates are those of the canvas's current frame with y growing downwards, so angles turn
 * clockwise and -90 degrees points up.
 */
#include "icons.h"

#include <cmath>
#include <numbers>

namespace skin_art::icons {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Rad(float degrees) {
  return degrees * kPi / 180.0f;
}

// The 5 x 7 digit font, one row per byte, bit 4 = leftmost column.
constexpr unsigned char kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

}  // namespace

// RoundedPolygon pulls the corners inwards before rounding them, so the tip, given at 0.52 of the
// size right of cx, ends up less far out than its coordinates say.
void Play(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  // Optical centre: a triangle looks centred slightly right of its box centre.
  const float x = p.cx + s * 0.06f;
  c.Fill(RoundedPolygon({{x - s * 0.36f, p.cy - s * 0.46f},
                         {x + s * 0.46f, p.cy},
                         {x - s * 0.36f, p.cy + s * 0.46f}},
                        s * 0.07f),
         ink);
}

void Pause(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  // At size 100 the bars are 26 wide and cover -36 to -10 and 10 to 36 around cx, leaving a gap of
  // 20.
  const float bar = s * 0.26f;
  c.Fill(RoundRect(p.cx - s * 0.36f, p.cy - s * 0.42f, bar, s * 0.84f, bar * 0.3f), ink);
  c.Fill(RoundRect(p.cx + s * 0.36f - bar, p.cy - s * 0.42f, bar, s * 0.84f, bar * 0.3f), ink);
}

void Stop(Canvas& c, Place p, Color ink) {
  const float s = p.size * 0.74f;
  c.Fill(RoundRect(p.cx - s / 2, p.cy - s / 2, s, s, s * 0.14f), ink);
}

void Refresh(Canvas& c, Place p, Color ink) {
  const float r = p.size * 0.38f;
  // The 300 degree sweep leaves a 60 degree opening at the top, from 250 (the same as -110) to
  // -50. The angle used for the arrow head must stay equal to the start angle here, or the head
  // leaves the line.
  c.Fill(Arc(p.cx, p.cy, r, Rad(-50), Rad(250), p.stroke), ink);
  // Arrow head at the open end (top right), pointing along the turn.
  const float a = Rad(-50);
  const Point tip{p.cx + r * std::cos(a), p.cy + r * std::sin(a)};
  // Adding the stroke keeps the head wider than the line it ends, even for a thick stroke on a
  // small icon.
  const float h = p.size * 0.2f + p.stroke;
  c.Fill(Polygon({{tip.x - h * 0.85f, tip.y - h * 0.55f},
                  {tip.x + h * 0.55f, tip.y - h * 0.75f},
                  {tip.x + h * 0.1f, tip.y + h * 0.75f}}),
         ink);
}

void Power(Canvas& c, Place p, Color ink) {
  const float r = p.size * 0.4f;
  // The opening runs from 235 (the same as -125) to -55, so it is 70 degrees wide and centred on
  // straight up, where the upright line passes through.
  c.Fill(Arc(p.cx, p.cy + p.size * 0.04f, r, Rad(-55), Rad(235), p.stroke), ink);
  c.Fill(Line({p.cx, p.cy - p.size * 0.48f}, {p.cx, p.cy - p.size * 0.02f}, p.stroke), ink);
}

void Folder(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  const float left = p.cx - s * 0.46f, top = p.cy - s * 0.34f;
  c.Fill(RoundRect(left, top, s * 0.4f, s * 0.2f, s * 0.06f), ink);
  // The body starts halfway down the tab, so the overlap hides the tab's lower corners and the two
  // read as one outline.
  c.Fill(RoundRect(left, top + s * 0.1f, s * 0.92f, s * 0.62f, s * 0.08f), ink);
}

void Speaker(Canvas& c, Place p, Color ink, bool muted) {
  const float s = p.size;
  // The body is moved left to leave room on the right for the cross or the sound waves.
  const float x = p.cx - s * 0.16f;
  c.Fill(RoundedPolygon({{x - s * 0.32f, p.cy - s * 0.14f},
                         {x - s * 0.12f, p.cy - s * 0.14f},
                         {x + s * 0.12f, p.cy - s * 0.38f},
                         {x + s * 0.12f, p.cy + s * 0.38f},
                         {x - s * 0.12f, p.cy + s * 0.14f},
                         {x - s * 0.32f, p.cy + s * 0.14f}},
                        s * 0.03f),
         ink);
  if (muted) {
    const float m = s * 0.13f, mx = p.cx + s * 0.3f;
    c.Fill(Line({mx - m, p.cy - m}, {mx + m, p.cy + m}, p.stroke), ink);
    c.Fill(Line({mx - m, p.cy + m}, {mx + m, p.cy - m}, p.stroke), ink);
  } else {
    // Both arcs share the middle of the cone's wide edge as their centre, so they stay concentric
    // and open to the right.
    c.Fill(Arc(x + s * 0.12f, p.cy, s * 0.22f, Rad(-45), Rad(45), p.stroke), ink);
    c.Fill(Arc(x + s * 0.12f, p.cy, s * 0.4f, Rad(-45), Rad(45), p.stroke), ink);
  }
}

void Menu(Canvas& c, Place p, Color ink) {
  const float h = p.size * 0.34f, w = p.size * 0.4f;
  for (int i = -1; i <= 1; ++i) {
    c.Fill(Line({p.cx - w, p.cy + i * h}, {p.cx + w, p.cy + i * h}, p.stroke), ink);
  }
}

void Minimize(Canvas& c, Place p, Color ink) {
  const float w = p.size * 0.4f;
  c.Fill(Line({p.cx - w, p.cy + p.size * 0.3f}, {p.cx + w, p.cy + p.size * 0.3f}, p.stroke), ink);
}

void Close(Canvas& c, Place p, Color ink) {
  const float m = p.size * 0.36f;
  c.Fill(Line({p.cx - m, p.cy - m}, {p.cx + m, p.cy + m}, p.stroke), ink);
  c.Fill(Line({p.cx - m, p.cy + m}, {p.cx + m, p.cy - m}, p.stroke), ink);
}

void Monitor(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  const float w = s * 0.96f, h = s * 0.62f;
  const float top = p.cy - s * 0.42f;
  // The frame is the outer rectangle minus one inset by the stroke on every side, so the border
  // lies wholly inside w x h. Twice the stroke must stay below h, or no hole is left.
  c.Fill(Subtract(RoundRect(p.cx - w / 2, top, w, h, s * 0.08f),
                  RoundRect(p.cx - w / 2 + p.stroke, top + p.stroke, w - 2 * p.stroke,
                            h - 2 * p.stroke, s * 0.04f)),
         ink);
  // The stand starts on the lower edge of the screen, at 0.2 of the size below the centre, and its
  // round end reaches into the foot line.
  c.Fill(Line({p.cx, top + h}, {p.cx, p.cy + s * 0.36f}, p.stroke), ink);
  c.Fill(Line({p.cx - s * 0.24f, p.cy + s * 0.4f}, {p.cx + s * 0.24f, p.cy + s * 0.4f}, p.stroke),
         ink);
}

void VideoCamera(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  const float left = p.cx - s * 0.48f;
  c.Fill(RoundRect(left, p.cy - s * 0.28f, s * 0.64f, s * 0.56f, s * 0.1f), ink);
  // The lens nominally starts 0.02 of the size right of the body, which ends at left + 0.64, and
  // widens from 0.12 to 0.52 of the size.
  c.Fill(RoundedPolygon({{left + s * 0.66f, p.cy - s * 0.06f},
                         {p.cx + s * 0.48f, p.cy - s * 0.26f},
                         {p.cx + s * 0.48f, p.cy + s * 0.26f},
                         {left + s * 0.66f, p.cy + s * 0.06f}},
                        s * 0.03f),
         ink);
}

void Plus(Canvas& c, Place p, Color ink) {
  const float m = p.size * 0.36f;
  c.Fill(Line({p.cx - m, p.cy}, {p.cx + m, p.cy}, p.stroke), ink);
  c.Fill(Line({p.cx, p.cy - m}, {p.cx, p.cy + m}, p.stroke), ink);
}

void Minus(Canvas& c, Place p, Color ink) {
  const float m = p.size * 0.36f;
  c.Fill(Line({p.cx - m, p.cy}, {p.cx + m, p.cy}, p.stroke), ink);
}

void Check(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  // Both strokes share the lower corner point, and their round ends make a smooth joint there.
  c.Fill(Line({p.cx - s * 0.36f, p.cy + s * 0.02f}, {p.cx - s * 0.1f, p.cy + s * 0.28f}, p.stroke),
         ink);
  c.Fill(Line({p.cx - s * 0.1f, p.cy + s * 0.28f}, {p.cx + s * 0.38f, p.cy - s * 0.26f}, p.stroke),
         ink);
}

void Padlock(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  // From 180 to 360 degrees is the upper half circle. Its ends are the points where the two legs
  // start, and the legs run on to cy, slightly below the top of the body, so no gap shows.
  c.Fill(Arc(p.cx, p.cy - s * 0.12f, s * 0.22f, Rad(180), Rad(360), p.stroke), ink);
  c.Fill(Line({p.cx - s * 0.22f, p.cy - s * 0.12f}, {p.cx - s * 0.22f, p.cy}, p.stroke), ink);
  c.Fill(Line({p.cx + s * 0.22f, p.cy - s * 0.12f}, {p.cx + s * 0.22f, p.cy}, p.stroke), ink);
  c.Fill(RoundRect(p.cx - s * 0.36f, p.cy - s * 0.04f, s * 0.72f, s * 0.5f, s * 0.08f), ink);
}

void Key(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  c.Fill(Ring(p.cx - s * 0.24f, p.cy, s * 0.18f, p.stroke), ink);
  // The shaft starts at -0.24 + 0.18 = -0.06 of the size, on the centre line of the ring's stroke.
  c.Fill(Line({p.cx - s * 0.06f, p.cy}, {p.cx + s * 0.46f, p.cy}, p.stroke), ink);
  c.Fill(Line({p.cx + s * 0.3f, p.cy}, {p.cx + s * 0.3f, p.cy + s * 0.2f}, p.stroke), ink);
  c.Fill(Line({p.cx + s * 0.44f, p.cy}, {p.cx + s * 0.44f, p.cy + s * 0.16f}, p.stroke), ink);
}

void Waves(Canvas& c, Place p, int lit, Color on, Color off) {
  const float s = p.size;
  const float base = p.cy + s * 0.34f;
  c.Fill(Circle(p.cx, base, p.stroke * 1.1f), lit >= 1 ? on : off);
  for (int i = 1; i <= 3; ++i) {
    // Wave i needs lit of at least i + 1 because the dot uses up the first step: lit = 3 lights
    // the dot and the two inner waves. Unlit parts are still painted, in the other colour.
    c.Fill(Arc(p.cx, base, s * 0.26f * i, Rad(-135), Rad(-45), p.stroke), lit >= i + 1 ? on : off);
  }
}

void Bars(Canvas& c, float x, float y, float w, float h, int count, int lit, Color on, Color off) {
  // A bar is two gaps wide, so count bars and count - 1 gaps take 3 * count - 1 units. With w = 22
  // and count = 4 the gap is 2, the bars are 4 wide and start at 0, 6, 12 and 18, and the last
  // ends exactly at 22.
  const float gap = w / (count * 3.0f - 1.0f);
  const float bar = gap * 2.0f;
  for (int i = 0; i < count; ++i) {
    const float bh = h * (i + 1) / count;
    const float bx = x + i * (bar + gap);
    // Bars stand on the common base y + h and grow upwards; the radius follows the shorter side so
    // that low bars keep a sensible shape.
    c.Fill(RoundRect(bx, y + h - bh, bar, bh, std::min(bar, bh) * 0.3f), i < lit ? on : off);
  }
}

void InfoGlyph(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  c.Fill(Circle(p.cx, p.cy - s * 0.32f, p.stroke * 0.65f), ink);
  c.Fill(Line({p.cx, p.cy - s * 0.08f}, {p.cx, p.cy + s * 0.38f}, p.stroke), ink);
}

void QuestionGlyph(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  const float r = s * 0.2f;
  c.Fill(Arc(p.cx, p.cy - s * 0.2f, r, Rad(-180), Rad(60), p.stroke), ink);
  const float a = Rad(60);
  // The hook ends at 60 degrees, lower right of its centre, and the stem must start at that same
  // point to join it.
  const Point end{p.cx + r * std::cos(a), p.cy - s * 0.2f + r * std::sin(a)};
  c.Fill(Line(end, {p.cx, p.cy + s * 0.12f}, p.stroke), ink);
  c.Fill(Circle(p.cx, p.cy + s * 0.38f, p.stroke * 0.65f), ink);
}

void ExclamationGlyph(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  c.Fill(Line({p.cx, p.cy - s * 0.36f}, {p.cx, p.cy + s * 0.12f}, p.stroke), ink);
  c.Fill(Circle(p.cx, p.cy + s * 0.36f, p.stroke * 0.65f), ink);
}

void Person(Canvas& c, Place p, Color ink) {
  const float s = p.size;
  c.Fill(Circle(p.cx, p.cy - s * 0.22f, s * 0.2f), ink);
  // Only the upper part of the large circle is kept, as shoulders: it begins at 0.08 of the size
  // below cy, while the head ends at 0.02 above, which leaves a visible neck gap.
  c.Fill(Intersect(Circle(p.cx, p.cy + s * 0.5f, s * 0.42f),
                   RoundRect(p.cx - s, p.cy, 2 * s, s * 0.5f, 0)),
         ink);
}

// The digit must be 0 to 9, as it indexes the font table directly. The result covers 5 * scale by
// 7 * scale; whole numbers for x, y and scale put the cell edges on pixel borders and keep them
// sharp.
void Digit(Canvas& c, int digit, float x, float y, float scale, Color ink) {
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 5; ++col) {
      if (kDigits[digit][row] & (0x10 >> col)) {
        c.Fill(RoundRect(x + col * scale, y + row * scale, scale, scale, 0), ink);
      }
    }
  }
}

}  // namespace skin_art::icons
