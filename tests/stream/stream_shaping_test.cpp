// The image stream's arithmetic as tables: where Start puts the output image and how large it
// is, JPEG alignment, cutting raw blocks into strips, JPEG quality per block, network quality.
#include <gtest/gtest.h>

#include <ostream>

#include "JXSClientSDK/JXSClient/IbBlockShaping.h"
#include "JXSClientSDK/JXSClient/IbGeometry.h"

namespace {

// One row of the table: the input and the rectangle expected for it. The name also becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
struct GeometryCase {
  const char* name;
  StreamGeometryInput in;
  int x, y, width, height;
};

// GoogleTest finds this through the argument's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) {
  *os << c.name;
}

// receiver w, h; source w, h; scale; position; coding; aspect; overscan w, h
const GeometryCase kGeometryCases[] = {
    {"FullHdOnHdKeepsAspect",
     {1280, 720, 1920, 1080, 1.0f, 0, IB_CODING_LZO, 1, 0, 0},
     0,
     0,
     1280,
     720},
    {"FullHdOnHdJpegAlreadyAligned",
     {1280, 720, 1920, 1080, 1.0f, 0, IB_CODING_JPEG, 1, 0, 0},
     0,
     0,
     1280,
     720},
    {"QuarterFourLzo",
     {1280, 720, 1920, 1080, 1.0f, 4, IB_CODING_LZO, 1, 0, 0},
     640,
     360,
     640,
     360},
    {"QuarterFourJpegRoundsHeight",
     {1280, 720, 1920, 1080, 1.0f, 4, IB_CODING_JPEG, 1, 0, 0},
     640,
     364,
     640,
     352},
    {"QuarterTwo", {1280, 720, 1920, 1080, 1.0f, 2, IB_CODING_LZO, 1, 0, 0}, 640, 0, 640, 360},
    {"QuarterThree", {1280, 720, 1920, 1080, 1.0f, 3, IB_CODING_LZO, 1, 0, 0}, 0, 360, 640, 360},
    {"SmallSourceNotEnlarged",
     {1920, 1080, 1024, 768, 1.0f, 0, IB_CODING_LZO, 1, 0, 0},
     448,
     156,
     1024,
     768},
    {"AspectTwoKeepsAtFullScreen",
     {1280, 720, 1024, 768, 1.0f, 0, IB_CODING_LZO, 2, 0, 0},
     160,
     0,
     960,
     720},
    {"AspectTwoStretchesInQuarter",
     {1280, 720, 1024, 768, 1.0f, 1, IB_CODING_LZO, 2, 0, 0},
     0,
     0,
     640,
     360},
    {"AspectZeroStretches",
     {1280, 720, 1024, 768, 1.0f, 0, IB_CODING_LZO, 0, 0, 0},
     0,
     0,
     1280,
     720},
    {"WiderSourceFitsWidth",
     {1280, 720, 1600, 600, 1.0f, 0, IB_CODING_LZO, 1, 0, 0},
     0,
     120,
     1280,
     480},
    {"ScaleHalvesSource",
     {1920, 1080, 1920, 1080, 0.5f, 0, IB_CODING_LZO, 1, 0, 0},
     480,
     270,
     960,
     540},
    {"OverscanBorders", {1280, 720, 1920, 1080, 1.0f, 0, IB_CODING_LZO, 1, 6, 7}, 12, 7, 1255, 706},
    {"H264RoundsScaledSize",
     {1280, 720, 1366, 768, 1.0f, 0, IB_CODING_H264, 1, 0, 0},
     0,
     8,
     1280,
     704},
    {"JpegCentringSnapsLeft",
     {1280, 720, 1000, 700, 1.0f, 0, IB_CODING_JPEG, 1, 0, 0},
     128,
     10,
     1000,
     700},
    {"TinySourceKeptAsIs", {1280, 720, 10, 6, 1.0f, 0, IB_CODING_LZO, 1, 0, 0}, 635, 357, 10, 6},
    {"TinyJpegScaledToNothing",
     {1280, 720, 20, 10, 0.5f, 0, IB_CODING_JPEG, 1, 0, 0},
     640,
     360,
     0,
     0},
    {"ZeroSource", {1280, 720, 0, 0, 1.0f, 0, IB_CODING_LZO, 1, 0, 0}, 640, 360, 0, 0},
    {"ZeroReceiver", {0, 0, 1920, 1080, 1.0f, 0, IB_CODING_LZO, 1, 0, 0}, 0, 0, 0, 0},
};

class StartGeometry : public ::testing::TestWithParam<GeometryCase> {};

// The table pins down rounding as well as fitting. In quarter 4 a JPEG height of 360 drops to 352,
// the next lower multiple of 16, and the 8 spare rows are halved, so y is 360 + 4 = 364. Overscan
// 6, 7 leaves 720 - 14 = 706 rows, hence a width of 706 * 1920 / 1080 = 1255 and x = (1280 - 1255)
// / 2 = 12. For JPEG a centred x of 140 snaps left to 128.
TEST_P(StartGeometry, PlacesAndSizesTheOutput) {
  const GeometryCase& c = GetParam();
  const StreamGeometry g = ComputeStreamGeometry(c.in);
  EXPECT_EQ(g.output, (OutputSize{c.width, c.height}));
  EXPECT_EQ(g.x, c.x);
  EXPECT_EQ(g.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartGeometry, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first two sources have the target's own ratio and fill it exactly. The third is taller than
// the target, so the height limits it: 720 * 800 / 1000 = 576.
TEST(ComputeOutputSize, EqualRatiosTakeTheHeightBranch) {
  EXPECT_EQ(ComputeOutputSize(1920, 1080, 1280, 720, true), (OutputSize{1280, 720}));
  EXPECT_EQ(ComputeOutputSize(1280, 720, 1280, 720, true), (OutputSize{1280, 720}));
  EXPECT_EQ(ComputeOutputSize(800, 1000, 1280, 720, true), (OutputSize{576, 720}));
}

// Corners are inclusive. Columns 5 to 40 widen to the 16-pixel grid, 0 to 47, but the top row
// stays at 20 and the 11 rows grow to 16, ending at 35.
TEST(AlignJpegBlock, WholeMacroblocksInsideTheOutput) {
  EXPECT_EQ(AlignJpegBlock({5, 20, 40, 30}, 1280, 720), (BlockRect{0, 20, 47, 35}));
  // Sixteen rows from 710 would end at 725, below the last row 719, so the block moves up to start
  // at 704.
  EXPECT_EQ(AlignJpegBlock({5, 710, 40, 719}, 1280, 720), (BlockRect{0, 704, 47, 719}));
  // An output narrower than the frame buffer's rows: the block stops at its right edge.
  EXPECT_EQ(AlignJpegBlock({630, 0, 635, 15}, 636, 360), (BlockRect{624, 0, 635, 15}));
  // Shorter than 16 rows in all: the whole height.
  EXPECT_EQ(AlignJpegBlock({0, 2, 3, 4}, 64, 10), (BlockRect{0, 0, 15, 9}));
}

// 1000000 bytes over 500 rows is 2000 a row, and ceil(1000000 / 393216) is 3 strips. 500 / 3 gives
// 166 rows, or 332000 bytes, and the last strip takes the remaining 168 rows, or 336000 bytes.
TEST(CutIntoStrips, EqualStripsAndTheRestInTheLast) {
  const auto strips = CutIntoStrips(0, 499, 500, 1000000, 393216);
  ASSERT_EQ(strips.size(), 3u);
  EXPECT_EQ(strips[0], (Strip{0, 165, 332000}));
  EXPECT_EQ(strips[1], (Strip{166, 331, 332000}));
  EXPECT_EQ(strips[2], (Strip{332, 499, 336000}));
}

TEST(CutIntoStrips, NoStripOutgrowsTheLimit) {
  // 9 rows of 1000 bytes in pieces of at most 2500 bytes: ceil(9000 / 2500) = 4 pieces of 2 rows
  // would leave 3 rows (3000 bytes) to the last; one more piece keeps every strip in bounds.
  const auto strips = CutIntoStrips(10, 18, 250, 9000, 2500);
  // An assertion that stops the test, because front() and back() below are undefined on an empty
  // vector.
  ASSERT_FALSE(strips.empty());
  int rows = 0;
  for (const Strip& s : strips) {
    // The exact cut is left open: what counts is that strips stay within the limit, add up to 9
    // rows and begin and end where the block does.
    EXPECT_LE(s.size, 2500);
    rows += s.y2 - s.y1 + 1;
  }
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(strips.front().y1, 10);
  EXPECT_EQ(strips.back().y2, 18);
  // A row larger than the limit cannot be sent at all.
  EXPECT_TRUE(CutIntoStrips(0, 9, 1000, 40000, 3999).empty());
}

// Inclusive corners make the first block 95 x 95 = 9025 pixels, which still counts as small.
// Either flag gives 100 even at 640 x 480. Without flags a requested 60 rises to 80 at that size
// but stays 60 at 1280 x 720.
TEST(ChooseJpegQuality, SmallRefreshedAndRefinedBlocksAtFullQuality) {
  EXPECT_EQ(ChooseJpegQuality({0, 0, 94, 94}, false, false, 85), 100);
  EXPECT_EQ(ChooseJpegQuality({0, 0, 95, 95}, false, false, 85), 85);  // 9216 pixels: not small
  EXPECT_EQ(ChooseJpegQuality({0, 0, 639, 479}, true, false, 85), 100);
  EXPECT_EQ(ChooseJpegQuality({0, 0, 639, 479}, false, true, 85), 100);
  EXPECT_EQ(ChooseJpegQuality({0, 0, 639, 479}, false, false, 60), 80);
  EXPECT_EQ(ChooseJpegQuality({0, 0, 1279, 719}, false, false, 60), 60);
}

// An average frame time, the number of frames behind it and the quality expected from the two.
struct QualityCase {
  uint32_t average;
  uint32_t count;
  int quality;
};

// At an average of 100 the result climbs with the count in steps: 24 and 30 both give 68, while 31
// gives 82. An average of 0 gives 100, and averages of 1000 and 5000 end at 0 rather than below
// it.
TEST(NetworkQuality, FromAverageFrameTime) {
  const QualityCase cases[] = {{8, 5, 96},    {0, 1, 100},   {100, 10, 47}, {100, 24, 68},
                               {100, 30, 68}, {100, 31, 82}, {5000, 5, 0},  {1000, 5, 0}};
  // All rows share one test, so the message adds the inputs to show which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(NetworkQualityOf(c.average, c.count), c.quality) << c.average << " " << c.count;
}

}  // namespace
