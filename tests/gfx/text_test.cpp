/*
 * Checks font lookup, measuring, line layout and drawing of text with real fonts. Layout tests
 * inspect the lines LayoutText returns; drawing tests render white on black through DrawnInk and
 * reason about the bounding box of the changed pixels. Since glyph shapes depend on the font,
 * positions are compared with tolerances or by containment, not pixel by pixel.
 */
#include <gtest/gtest.h>

#include "platform/gfx/text.h"

namespace velmora::platform {
namespace {

const FontSpec kFont{"Tahoma", 14};

// The bounding box of every pixel that is not the background.
Rect InkBox(const Surface& s, Color background) {
  // Starts empty and stays so when nothing was drawn, which callers assert against first. Union
  // has to ignore an empty rectangle, or each box would stretch to (0, 0).
  Rect box;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (s.Pixel(x, y) != background)
        box = box.Union({x, y, x + 1, y + 1});
    }
  }
  return box;
}

Rect DrawnInk(std::string_view text, const Rect& layout, const TextFormat& format,
              Size surface = {200, 100}, const FontSpec& font = kFont) {
  Surface s(surface.width, surface.height, 0xFF000000);
  Canvas canvas(s);
  DrawText(canvas, text, font, 0xFFFFFFFF, layout, format);
  return InkBox(s, 0xFF000000);
}

TEST(TextTest, ProgramFamiliesResolveToInstalledFonts) {
  EXPECT_EQ(ResolveFontFamily("Microsoft Sans Serif"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
  // The lower-case name shows that lookup ignores case.
  EXPECT_EQ(ResolveFontFamily("tahoma"), "DejaVu Sans");
  EXPECT_FALSE(ResolveFontFamily("No Such Family 123").empty());
  const Size size = MeasureText(kFont, "Hello");
  EXPECT_GT(size.width, 20);
  EXPECT_GE(size.height, 14);
  EXPECT_GT(MeasureText({"Tahoma", 14, true}, "Hello").width, 0);
  EXPECT_LT(MeasureText(kFont, "Hi").width, size.width);
}

TEST(TextTest, AlignmentPlacesTheTextInTheBoxOnBothAxes) {
  const Rect layout{20, 10, 180, 90};
  struct Case {
    TextAlign h, v;
  };
  const Case cases[] = {{TextAlign::kNear, TextAlign::kNear},
                        {TextAlign::kCenter, TextAlign::kCenter},
                        {TextAlign::kFar, TextAlign::kFar}};
  std::vector<Rect> boxes;
  for (const Case& c : cases) {
    TextFormat f;
    f.horizontal = c.h;
    f.vertical = c.v;
    const Rect ink = DrawnInk("Wg", layout, f);
    ASSERT_FALSE(ink.IsEmpty());
    // An intersection equal to the ink itself means that no ink lies outside the layout box.
    EXPECT_EQ(ink.Intersect(layout), ink);
    boxes.push_back(ink);
  }
  // Boxes 0, 1 and 2 are near, centre and far. The vertical limits are looser because a line's
  // height includes space above and below the glyphs.
  EXPECT_LE(boxes[0].left - layout.left, 3);
  EXPECT_LE(boxes[0].top - layout.top, 6);
  EXPECT_LE(layout.right - boxes[2].right, 3);
  EXPECT_LE(layout.bottom - boxes[2].bottom, 6);
  const int centre_x = (boxes[1].left + boxes[1].right) / 2;
  const int centre_y = (boxes[1].top + boxes[1].bottom) / 2;
  EXPECT_NEAR(centre_x, (layout.left + layout.right) / 2, 3);
  EXPECT_NEAR(centre_y, (layout.top + layout.bottom) / 2, 4);
}

TEST(TextTest, WrapBreaksAtSpacesAndLineBreaksAndEveryLineFits) {
  TextFormat wrap;
  wrap.wrap = true;
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const auto lines = LayoutText(kFont, text, {90, 200}, wrap);
  ASSERT_GT(lines.size(), 2u);
  for (const TextLine& l : lines)
    EXPECT_LE(l.width, 90) << l.text;
  // Joining with single blanks must restore the text, so a break swallows just its blank and no
  // word is lost or split.
  std::string joined;
  for (const TextLine& l : lines)
    joined += (joined.empty() ? "" : " ") + l.text;
  EXPECT_EQ(joined, text);
  // "\r\n" counts as one break, and line breaks apply even with wrapping off.
  EXPECT_EQ(LayoutText(kFont, "a\nb\r\nc", {200, 200}, {}).size(), 3u);
  // A word longer than the line is split instead of overflowing.
  for (const TextLine& l : LayoutText(kFont, "Supercalifragilistic", {40, 200}, wrap)) {
    EXPECT_LE(l.width, 40);
  }
}

TEST(TextTest, EllipsisKeepsInkInsideTheRectangle) {
  TextFormat f;
  f.ellipsis = true;
  const Rect layout{10, 10, 70, 30};
  // The size matches the layout rectangle, 70 - 10 by 30 - 10, so the measured line and the drawn
  // ink below face the same limits.
  const auto lines = LayoutText(kFont, "A rather long caption text", {60, 20}, f);
  ASSERT_EQ(lines.size(), 1u);
  // These three bytes are the ellipsis character U+2026 in UTF-8.
  EXPECT_NE(lines[0].text.find("\xE2\x80\xA6"), std::string::npos);
  EXPECT_LE(lines[0].width, 60);
  const Rect ink = DrawnInk("A rather long caption text", layout, f);
  EXPECT_EQ(ink.Intersect(layout), ink);
  // Wrapped text cut at the bottom ends its last visible line with the ellipsis.
  f.wrap = true;
  const auto wrapped = LayoutText(kFont, "one two three four five six seven", {60, 40}, f);
  ASSERT_FALSE(wrapped.empty());
  EXPECT_NE(wrapped.back().text.find("\xE2\x80\xA6"), std::string::npos);
  // Short text is left alone.
  EXPECT_EQ(LayoutText(kFont, "ok", {60, 20}, f)[0].text, "ok");
}

TEST(TextTest, TextIsClippedToItsRectangleWithoutEllipsis) {
  const Rect layout{10, 10, 40, 20};
  const Rect ink = DrawnInk("Clipped to a small box", layout, {});
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_EQ(ink.Intersect(layout), ink);
}

TEST(TextTest, UpwardRotationReadsFromTheBottomAndStaysInTheBand) {
  TextFormat f;
  f.rotation = TextRotation::kUpward;
  // With rotated text the vertical alignment acts across the band, so it moves the ink left or
  // right.
  f.vertical = TextAlign::kFar;  // against the band's right edge
  const Rect band{2, 0, 24, 100};
  const Rect ink = DrawnInk("Menu", band, f, {40, 100}, {"Arial", 14, true, true});
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_EQ(ink.Intersect(band), ink);
  // A word of four letters is wider than tall when upright, so taller ink shows that it was
  // turned.
  EXPECT_GT(ink.Height(), ink.Width());
  EXPECT_GE(ink.bottom, 90);  // starts at the bottom (near = bottom when reading upwards)
}

}  // namespace
}  // namespace velmora::platform
