/*
 * Draws onto small in-memory surfaces and checks single pixels afterwards. Most drawing tests wrap
 * a target Surface in a Canvas, draw, then read the target back; blending and rounded regions are
 * checked directly. Tests that look for stray writes first fill the target with a sentinel colour
 * and count the pixels outside the permitted rectangle that lost it.
 */
#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

namespace velmora::platform {
namespace {

// Must differ from every colour a test draws on such a target, because a stray pixel written in
// this colour would go unnoticed.
constexpr Color kSentinel = 0xFF123456;
constexpr Color kRed = 0xFFFF0000;
constexpr Color kBlue = 0xFF0000FF;

// Counts pixels outside `inside` that differ from the sentinel.
int TouchedOutside(const Surface& s, const Rect& inside) {
  int n = 0;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (!inside.Contains({x, y}) && s.Pixel(x, y) != kSentinel)
        ++n;
    }
  }
  return n;
}

TEST(RasterTest, ColourKeyIsExactAndOnlyTheChosenFrameIsDrawn) {
  // A 3-frame strip 7 pixels wide: frames are 2 wide (the remainder column is never drawn).
  Surface strip(7, 2, kBlue);
  strip.SetPixel(2, 0, kMagentaKey);
  strip.SetPixel(3, 0, 0xFFFF00FE);  // one step away from the key: drawn
  strip.SetPixel(6, 0, kRed);
  Surface target(10, 10, kSentinel);
  Canvas canvas(target);
  ImageAttributes keyed;
  keyed.color_key = kMagentaKey;
  // Source columns 2 and 3 land on target columns 4 and 5: the key pixel leaves (4, 4) untouched
  // and its near miss shows at (5, 4).
  canvas.DrawImage(strip, Rect::FromXywh(2, 0, 2, 2), Rect::FromXywh(4, 4, 2, 2), keyed);
  EXPECT_EQ(target.Pixel(4, 4), kSentinel);
  EXPECT_EQ(target.Pixel(5, 4), 0xFFFF00FEu);
  EXPECT_EQ(target.Pixel(4, 5), kBlue);
  EXPECT_EQ(TouchedOutside(target, Rect::FromXywh(4, 4, 2, 2)), 0);
}

TEST(RasterTest, NothingIsWrittenOutsideTheDestinationOrTheClip) {
  Surface image(5, 5, kRed);
  struct Case {
    const char* name;
    Rect dst;
    Rect clip;
  };
  const Case cases[] = {
      {"unscaled", Rect::FromXywh(3, 3, 5, 5), {0, 0, 20, 20}},
      {"stretched up", Rect::FromXywh(2, 2, 13, 9), {0, 0, 20, 20}},
      {"stretched down", Rect::FromXywh(1, 1, 3, 2), {0, 0, 20, 20}},
      {"clipped", Rect::FromXywh(2, 2, 13, 9), {5, 5, 8, 8}},
      {"off the surface", Rect::FromXywh(15, 15, 10, 10), {0, 0, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface target(20, 20, kSentinel);
    Canvas canvas(target, {0, 0}, c.clip);
    canvas.DrawImage(image, image.bounds(), c.dst);
    EXPECT_EQ(TouchedOutside(target, c.dst.Intersect(c.clip)), 0);
    // Right and bottom are exclusive, hence the - 1 below. For "clipped", 2..15 by 2..11 cut to
    // 5..8 leaves (5, 5) and (7, 7) as the corners to check, so drawing nothing at all fails too.
    const Rect drawn = c.dst.Intersect(c.clip).Intersect(target.bounds());
    EXPECT_EQ(target.Pixel(drawn.left, drawn.top), kRed);
    EXPECT_EQ(target.Pixel(drawn.right - 1, drawn.bottom - 1), kRed);
  }
  // The same for the fills, lines and polygons through an origin.
  Surface target(20, 20, kSentinel);
  // Shapes are shifted by the origin, while the clip is already in surface pixels. The fill from
  // -10 to 30 becomes -5 to 35 and overlaps the clip on all sides, yet only pixels 5 to 14 may
  // change.
  Canvas canvas(target, {5, 5}, {5, 5, 15, 15});
  canvas.FillRect({-10, -10, 30, 30}, kBlue);
  canvas.DrawLine({-5, -5}, {40, 40}, kRed);
  const Point triangle[] = {{-20, 0}, {30, 0}, {5, 30}};
  canvas.FillPolygon(triangle, kRed);
  EXPECT_EQ(TouchedOutside(target, {5, 5, 15, 15}), 0);
}

TEST(RasterTest, GradientBandsCoverEveryRowFromTopColourToBottomColour) {
  // 300 rows in 128 bands (the menu's band): 300 / 128 leaves a remainder that must be painted.
  Surface target(4, 300, kSentinel);
  Canvas canvas(target);
  const Color top = 0xFF0000FF, bottom = 0xFFFF8080;
  // Bands of 300 / 128 = 2 rows each would end at row 255 and leave 44 rows in the sentinel
  // colour.
  canvas.FillGradient({0, 0, 4, 300}, top, bottom, GradientDirection::kVertical, 128);
  EXPECT_EQ(target.Pixel(0, 0), top);
  EXPECT_EQ(target.Pixel(3, 299), bottom);
  // Red climbs from 0 to 255, about 2 per band, so neighbouring bands differ and counting colour
  // changes counts bands.
  int bands = 1;
  for (int y = 1; y < 300; ++y) {
    ASSERT_NE(target.Pixel(0, y), kSentinel) << y;
    if (target.Pixel(0, y) != target.Pixel(0, y - 1))
      ++bands;
    // Monotonic per channel from top to bottom.
    EXPECT_GE(RedOf(target.Pixel(0, y)), RedOf(target.Pixel(0, y - 1)));
  }
  EXPECT_EQ(bands, 128);
}

TEST(RasterTest, ColourMatrixTransformsChannelsAndAlpha) {
  Surface image(1, 1, Argb(255, 200, 100, 50));
  // The braces zero every entry, so a channel reaches the result only through an entry set below,
  // green included.
  ColorMatrix half_alpha_swap{};  // red <- blue, blue <- red, green kept, alpha halved
  half_alpha_swap[2][0] = 1;
  half_alpha_swap[1][1] = 1;
  half_alpha_swap[0][2] = 1;
  half_alpha_swap[3][3] = 0.5f;
  Surface target(1, 1, 0xFF000000);
  ImageAttributes attrs;
  attrs.color_matrix = half_alpha_swap;
  Canvas(target).DrawImage(image, image.bounds(), image.bounds(), attrs);
  const Color c = target.Pixel(0, 0);
  EXPECT_NEAR(RedOf(c), 25, 1);  // 50 at half alpha over black
  // Green 100 and the old red 200, now in blue, are halved over black to 50 and 100. The tolerance
  // covers rounding of the half alpha.
  EXPECT_NEAR(GreenOf(c), 50, 1);
  EXPECT_NEAR(BlueOf(c), 100, 1);
  EXPECT_EQ(AlphaOf(c), 255);
  // The identity matrix changes nothing.
  attrs.color_matrix = IdentityColorMatrix();
  Canvas(target).DrawImage(image, image.bounds(), image.bounds(), attrs);
  EXPECT_EQ(target.Pixel(0, 0), image.Pixel(0, 0));
}

TEST(RasterTest, BilinearStretchInterpolatesAndKeyedNeighboursDoNotBleed) {
  Surface image(2, 1);
  image.SetPixel(0, 0, 0xFF000000);
  image.SetPixel(1, 0, 0xFFFFFFFF);
  Surface target(8, 1, 0);
  Canvas(target).DrawImage(image, image.bounds(), {0, 0, 8, 1});
  EXPECT_EQ(target.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(target.Pixel(7, 0), 0xFFFFFFFFu);
  // With sampling at pixel centres, column 4 lies at 4.5 / 4 - 0.5 = 0.625 of the way to white,
  // about 159. Copying the nearest pixel would give 0 or 255 and fail.
  const int mid = RedOf(target.Pixel(4, 0));
  EXPECT_GT(mid, 64);
  EXPECT_LT(mid, 192);
  // With the white pixel as the key, nothing pink or white appears: only black fading out.
  image.SetPixel(1, 0, kMagentaKey);
  // Black blended over green keeps red and blue at 0, so any red or blue must have leaked from the
  // magenta key.
  Surface keyed_target(8, 1, 0xFF00FF00);
  ImageAttributes keyed;
  keyed.color_key = kMagentaKey;
  Canvas(keyed_target).DrawImage(image, image.bounds(), {0, 0, 8, 1}, keyed);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(RedOf(keyed_target.Pixel(x, 0)), 0) << x;
    EXPECT_EQ(BlueOf(keyed_target.Pixel(x, 0)), 0) << x;
  }
  EXPECT_EQ(keyed_target.Pixel(7, 0), 0xFF00FF00u);
}

TEST(RasterTest, SourceOverBlendsStraightAlpha) {
  // The destination comes first, the source second: white at alpha 128 over black gives 255 * 128
  // / 255 = 128, or 0x80.
  EXPECT_EQ(BlendOver(0xFF000000, 0x80FFFFFF), 0xFF808080u);
  EXPECT_EQ(BlendOver(0xFF123456, 0x00FFFFFF), 0xFF123456u);
  // Over a fully transparent destination the source colour stays 0xFF and is not scaled by its
  // alpha.
  EXPECT_EQ(BlendOver(0x00000000, 0x80FF0000), 0x80FF0000u);
}

TEST(RasterTest, PatternSunkenEdgeAndRoundRegion) {
  Surface target(8, 8, 0);
  Canvas canvas(target);
  // One byte per row, highest bit leftmost: 0xAA is 10101010, so row 0 starts red then blue, and
  // 0x55 starts row 1 with blue.
  const std::array<uint8_t, 8> dither{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  canvas.FillPattern({0, 0, 8, 8}, dither, kRed, kBlue);
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(1, 0), kBlue);
  EXPECT_EQ(target.Pixel(0, 1), kBlue);
  canvas.DrawSunkenEdge({0, 0, 8, 8}, 0xFF808080, 0xFFFFFFFF);
  EXPECT_EQ(target.Pixel(0, 3), 0xFF808080u);
  EXPECT_EQ(target.Pixel(7, 3), 0xFFFFFFFFu);
  EXPECT_EQ(target.Pixel(3, 7), 0xFFFFFFFFu);

  // The two 20s are the full width and height of the corner ellipse, so the radius is 10 and (10,
  // 0) is already on the straight top edge. Taken as radii, they would cut that point off.
  const Region round = Region::RoundRect({0, 0, 100, 50}, 20, 20);
  EXPECT_FALSE(round.Contains({0, 0}));
  EXPECT_FALSE(round.Contains({99, 49}));
  EXPECT_TRUE(round.Contains({10, 0}));
  EXPECT_TRUE(round.Contains({0, 25}));
  EXPECT_TRUE(round.Contains({50, 25}));
  EXPECT_EQ(round.Bounds(), (Rect{0, 0, 100, 50}));
}

}  // namespace
}  // namespace velmora::platform
