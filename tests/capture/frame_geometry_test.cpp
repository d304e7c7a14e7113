/*
 * Checks the pixel arithmetic between a source picture and the output frame: mapping through
 * rotation and scaling, merging close rectangles, copying a block out of a frame, converting
 * pixels and drawing the cursor. The pictures are small and built in memory, so results can be
 * worked out by hand. Rectangles have inclusive corners, and one with x2 below x1 is empty.
 */
#include "platform/capture/frame_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "platform/capture/frame_buffer_base.h"
#include "platform/capture/pixel_convert.h"

namespace velmora::platform {
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}
}  // namespace velmora::platform

namespace {

using velmora::platform::FrameGeometry;
using velmora::platform::PixelRect;

TEST(FrameGeometryTest, SourceRectsMapToTheOutputPixelsThatShowThem) {
  struct Case {
    const char* name;
    FrameGeometry geometry;
    PixelRect source;
    PixelRect output;
  };
  // A geometry is source width and height, rotation, then output width and height, with 0 for the
  // unscaled size. The quarter turn puts source row y in column 49 - y, so rows 0 to 4 fill
  // columns 45 to 49. The last case gives the rotation as 3 turns, not degrees.
  const Case cases[] = {
      {"identity", {100, 50, 0, 0, 0}, {10, 5, 19, 9}, {10, 5, 19, 9}},
      {"half size", {100, 50, 0, 50, 25}, {10, 4, 19, 9}, {5, 2, 9, 4}},
      {"double size", {100, 50, 0, 200, 100}, {10, 5, 10, 5}, {20, 10, 21, 11}},
      {"clipped to output", {100, 50, 0, 0, 0}, {90, 40, 120, 60}, {90, 40, 99, 49}},
      {"quarter turn", {100, 50, 90, 0, 0}, {0, 0, 9, 4}, {45, 0, 49, 9}},
      {"half turn", {100, 50, 180, 0, 0}, {0, 0, 9, 4}, {90, 45, 99, 49}},
      {"three quarter turns", {100, 50, 3, 0, 0}, {0, 0, 9, 4}, {0, 90, 4, 99}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.geometry.SourceToOutput(c.source), c.output) << c.name;
}

TEST(FrameGeometryTest, OutputPixelsReadTheRotatedSource) {
  FrameGeometry quarter(100, 50, 90, 0, 0);
  EXPECT_EQ(quarter.output_width(), 50);
  EXPECT_EQ(quarter.output_height(), 100);
  int sx = -1, sy = -1;
  quarter.OutputToSource(49, 0, sx, sy);  // top right shows the source's top left
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  FrameGeometry scaled(100, 50, 0, 50, 25);
  scaled.OutputToSource(49, 24, sx, sy);
  // Half size reads every second pixel: 49 * 2 = 98.
  EXPECT_EQ(sx, 98);
  EXPECT_EQ(sy, 48);
}

TEST(FrameGeometryTest, CloseRectsMergeAndFarOnesStayApart) {
  using velmora::platform::MergeCloseRects;
  // Columns 10 to 39 leave a gap of 30, within the limit of 32; in the next case 10 to 42 leave
  // 33, and nothing merges.
  EXPECT_EQ(MergeCloseRects({{0, 0, 9, 9}, {40, 0, 49, 9}}, 32),
            (std::vector<PixelRect>{{0, 0, 49, 9}}));
  EXPECT_EQ(MergeCloseRects({{0, 0, 9, 9}, {43, 0, 49, 9}}, 32),
            (std::vector<PixelRect>{{0, 0, 9, 9}, {43, 0, 49, 9}}));
  // A chain joins through its middle piece even when given last.
  EXPECT_EQ(MergeCloseRects({{0, 0, 9, 9}, {100, 0, 109, 9}, {50, 0, 59, 9}}, 40),
            (std::vector<PixelRect>{{0, 0, 109, 9}}));
  EXPECT_TRUE(MergeCloseRects({{5, 5, 4, 4}}, 32).empty());
}

TEST(IBMaskTest, CopiesTheRectangleOutOfPaddedRows) {
  // A 3-pixel-wide 16-bit frame: rows of 6 bytes padded to 8.
  std::vector<uint8_t> frame(8 * 2);
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = uint8_t(i);
  IMAGE_BLOCK block;
  block.pFrame = frame.data();
  block.frameWidth = 3;
  block.frameHeight = 2;
  block.x1 = 1;
  block.y1 = 0;
  block.x2 = 2;
  block.y2 = 1;
  block.outputFormat = COLOR_FORMAT_RGB565;
  std::vector<uint8_t> out(8, 0xEE);
  EXPECT_EQ(IBMask(out.data(), &block), 8);
  // Columns 1 and 2 are bytes 2 to 5 of a row; the second row starts at 8, past the padding, which
  // gives 10 to 13.
  EXPECT_EQ(out, (std::vector<uint8_t>{2, 3, 4, 5, 10, 11, 12, 13}));

  block.y1 = -1;  // a marker has no pixels
  EXPECT_EQ(IBMask(out.data(), &block), 0);
}

TEST(PixelConvertTest, SixteenBitFormatsAndCursorBlend) {
  using namespace velmora::platform;
  const uint32_t source_pixel = 0x00FF8040;  // R ff, G 80, B 40
  SourcePicture source{reinterpret_cast<const uint8_t*>(&source_pixel), 1, 1, 4};
  uint16_t pixel = 0;
  OutputFrame out{reinterpret_cast<uint8_t*>(&pixel), 1, 1, 16, true};
  // Rows are padded to 4 bytes, so even one 16-bit pixel needs more room than the uint16_t has.
  std::vector<uint8_t> padded(4);
  out.pixels = padded.data();
  ConvertRect(source, FrameGeometry(1, 1, 0, 0, 0), out, {0, 0, 0, 0});
  std::memcpy(&pixel, padded.data(), 2);
  // Red FF >> 3 is 1F, green 80 >> 2 is 20 and blue 40 >> 3 is 08.
  EXPECT_EQ(pixel, (0x1F << 11) | (0x20 << 5) | 0x08);
  out.rgb565 = false;
  ConvertRect(source, FrameGeometry(1, 1, 0, 0, 0), out, {0, 0, 0, 0});
  std::memcpy(&pixel, padded.data(), 2);
  // Green now has 5 bits, 80 >> 3 = 10, and red starts at bit 10.
  EXPECT_EQ(pixel, (0x1F << 10) | (0x10 << 5) | 0x08);

  // An opaque white cursor pixel with its hot spot at (1, 1), drawn at (5, 5) of a black frame.
  CursorPicture cursor{{0, 0, 0, 0xFFFFFFFF}, 2, 2, 1, 1};
  std::vector<uint8_t> black(10 * 10 * 4, 0);
  OutputFrame frame{black.data(), 10, 10, 32, false};
  FrameGeometry geometry(10, 10, 0, 0, 0);
  // The hot spot is taken off the position: 5 - 1 = 4, so the 2 x 2 picture covers 4 to 5 and its
  // one opaque pixel lands on (5, 5).
  EXPECT_EQ(CursorOutputRect(cursor, geometry, 5, 5, 1.0), (PixelRect{4, 4, 5, 5}));
  CompositeCursor(cursor, geometry, frame, 5, 5, 1.0, {0, 0, 9, 9});
  EXPECT_EQ(black[(5 * 10 + 5) * 4], 0xFF);
  EXPECT_EQ(black[(4 * 10 + 4) * 4], 0);
  // Clipped away: nothing drawn outside the clip.
  std::vector<uint8_t> clean(10 * 10 * 4, 0);
  frame.pixels = clean.data();
  CompositeCursor(cursor, geometry, frame, 5, 5, 1.0, {0, 0, 3, 3});
  EXPECT_EQ(clean[(5 * 10 + 5) * 4], 0);
}

}  // namespace
