// Large images coded in strips and joined into one stream: the stream must decode, in any
// decoder, to what the same image coded in one piece decodes to.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>

#include "platform/codec/picpack_encoder.h"
#include "platform/picpack/strip_stitcher.h"
#include "tests/codec/jpeg_helpers.h"
#include "tests/codec/test_images.h"

namespace velmora::platform {
namespace {

using testing::CompressBgrx;
using testing::DecompressBgrx;

// An image size with its TurboJPEG chroma subsampling; sampling also indexes the library's
// tjMCUWidth and tjMCUHeight tables.
struct Size {
  int width;
  int height;
  int sampling;
};

// Lets SCOPED_TRACE name the size at which a check failed.
std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << "x" << size.height << " sampling " << size.sampling;
}

// The separately coded JPEG streams, from top to bottom, with the plan that cut them.
struct Strips {
  std::vector<std::vector<std::uint8_t>> streams;
  StripPlan plan;
};

// Codes each strip as a complete JPEG of its own. The plan asks for at most four strips, and a
// small image gets fewer. The same quality for all gives them the same quantisation tables,
// without which they could not share one header.
Strips EncodeStrips(const std::vector<std::uint8_t>& image, const Size& size, int quality = 85) {
  Strips strips;
  strips.plan =
      PlanStrips(size.width, size.height, tjMCUWidth[size.sampling], tjMCUHeight[size.sampling], 4)
          .value();
  for (int top = 0; top < size.height; top += strips.plan.strip_rows) {
    // The last strip takes what is left: 1080 rows in strips of 272 give 272, 272, 272 and 264.
    const int rows = std::min(strips.plan.strip_rows, size.height - top);
    strips.streams.push_back(
        CompressBgrx(image.data() + static_cast<std::size_t>(top) * size.width * 4, size.width,
                     rows, size.sampling, quality));
  }
  return strips;
}

// Parses streams that are expected to be usable; value() throws if one is refused, which fails the
// test.
std::vector<StripStream> Read(const Strips& strips) {
  std::vector<StripStream> read;
  for (const auto& stream : strips.streams) {
    read.push_back(ReadStripStream(stream).value());
  }
  return read;
}

// Counts the markers whose second byte lies between first and last. In coded picture data a 0xFF
// byte is followed by a stuffed zero, so the data itself adds no false hits. 0xD0 to 0xD7 are the
// restart markers, 0xDD announces the restart interval.
std::size_t CountMarkers(std::span<const std::uint8_t> jpeg, std::uint8_t first,
                         std::uint8_t last) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    count += jpeg[i] == 0xFF && jpeg[i + 1] >= first && jpeg[i + 1] <= last;
  }
  return count;
}

TEST(StripStitcherTest, JoinedStripsDecodeLikeTheImageInOnePiece) {
  const Size sizes[] = {
      {1920, 1080, TJSAMP_420}, {1280, 720, TJSAMP_420},  {16, 16, TJSAMP_420},
      {17, 33, TJSAMP_420},     {1920, 1088, TJSAMP_420}, {1000, 300, TJSAMP_420},
      {333, 97, TJSAMP_422},    {333, 97, TJSAMP_444},
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size);
    const auto image = testing::MakeDesktopImage(size.width, size.height);
    const Strips strips = EncodeStrips(image, size);
    const auto read = Read(strips);
    // The extra 4096 bytes matter for tiny images: at 16x16 the raw pixels take only 1024 bytes,
    // and the JPEG headers alone use up much of that.
    std::vector<std::uint8_t> joined(image.size() + 4096);
    std::size_t length = 0;
    ASSERT_EQ(StitchStrips(read, size.height, strips.plan.restart_interval, joined, length),
              StitchResult::kJoined);
    joined.resize(length);
    // One restart marker stands between neighbouring strips, so four strips have three and the
    // single strip of 16x16 has none.
    EXPECT_EQ(CountMarkers(joined, 0xD0, 0xD7), strips.streams.size() - 1);

    // The DCT blocks are the ones of the whole image, so even the chroma blending across the
    // strips' edges matches.
    const auto whole = CompressBgrx(image.data(), size.width, size.height, size.sampling);
    const auto expected = DecompressBgrx(whole, size.width, size.height);
    const auto decoded = DecompressBgrx(joined, size.width, size.height);
    ASSERT_TRUE(decoded) << "error or warning from the decoder";
    // Exact equality is possible because both streams hold the same coefficients; a tolerance
    // would hide a badly joined edge.
    EXPECT_TRUE(*decoded == *expected);

    // Without blending, each strip on its own gives its rows.
    std::vector<std::uint8_t> one_by_one;
    for (std::size_t i = 0; i < strips.streams.size(); ++i) {
      const int rows = std::min(strips.plan.strip_rows,
                                size.height - static_cast<int>(i) * strips.plan.strip_rows);
      const auto strip = DecompressBgrx(strips.streams[i], size.width, rows, TJFLAG_FASTUPSAMPLE);
      ASSERT_TRUE(strip);
      one_by_one.insert(one_by_one.end(), strip->begin(), strip->end());
    }
    // An empty result compares unequal to the vector, so a failed decode fails here too.
    EXPECT_TRUE(DecompressBgrx(joined, size.width, size.height, TJFLAG_FASTUPSAMPLE) == one_by_one);
  }
}

TEST(StripStitcherTest, PlansWholeMcuRowsAndARestartIntervalOfOneStrip) {
  struct Case {
    int width, height, mcu_width, mcu_height;
    int strip_rows, strips, interval;
  };
  // In the first row, 1920 / 16 is 120 MCUs across and 1080 / 16 rounds up to 68 MCU rows; a
  // quarter of these is 17, or 272 pixel rows, and the interval is 120 * 17 = 2040. The 17x33
  // image has only 3 MCU rows, so it gets three strips of one row with 2 MCUs each.
  const Case cases[] = {
      {1920, 1080, 16, 16, 272, 4, 120 * 17},
      {1920, 1088, 16, 16, 272, 4, 120 * 17},
      {1366, 768, 16, 8, 192, 4, 86 * 24},
      {17, 33, 16, 16, 16, 3, 2},
      {16, 16, 16, 16, 16, 1, 1},
  };
  for (const Case& c : cases) {
    const auto plan = PlanStrips(c.width, c.height, c.mcu_width, c.mcu_height, 4);
    ASSERT_TRUE(plan) << c.width << "x" << c.height;
    EXPECT_EQ(plan->strip_rows, c.strip_rows) << c.width << "x" << c.height;
    EXPECT_EQ(plan->strips, c.strips) << c.width << "x" << c.height;
    EXPECT_EQ(plan->restart_interval, c.interval) << c.width << "x" << c.height;
  }
  // One strip of 8188 MCUs a row, 2047 rows high: more than a restart interval can count.
  EXPECT_FALSE(PlanStrips(65500, 65500, 8, 8, 4));
}

TEST(StripStitcherTest, NeverWritesPastTheOutput) {
  const Size size{320, 256, TJSAMP_420};
  const auto image = testing::MakeDesktopImage(size.width, size.height);
  const Strips strips = EncodeStrips(image, size);
  const auto read = Read(strips);
  // This first call with plenty of room finds the exact length, from which the tight buffers below
  // are cut.
  std::vector<std::uint8_t> roomy(image.size());
  std::size_t needed = 0;
  ASSERT_EQ(StitchStrips(read, size.height, strips.plan.restart_interval, roomy, needed),
            StitchResult::kJoined);

  // The fill value shows later whether a byte was touched; the 16 extra bytes catch writes past
  // the exact length.
  std::vector<std::uint8_t> guarded(needed + 16, 0xA5);
  // Starts at a non-zero value so that the zero checked below must come from the call.
  std::size_t length = 1;
  EXPECT_EQ(StitchStrips(read, size.height, strips.plan.restart_interval,
                         std::span(guarded).first(needed - 1), length),
            StitchResult::kNoRoom);
  EXPECT_EQ(length, 0u);
  // The span given was one byte short, so the check starts at index needed - 1, the first byte
  // outside it.
  EXPECT_TRUE(std::all_of(guarded.begin() + static_cast<long>(needed) - 1, guarded.end(),
                          [](std::uint8_t byte) { return byte == 0xA5; }));
  // An exact fit must succeed: the stitcher may not ask for spare room.
  EXPECT_EQ(StitchStrips(read, size.height, strips.plan.restart_interval,
                         std::span(guarded).first(needed), length),
            StitchResult::kJoined);
  EXPECT_EQ(length, needed);
}

TEST(StripStitcherTest, StripsThatCannotBeJoinedAreRefused) {
  const Size size{320, 256, TJSAMP_420};
  const auto image = testing::MakeDesktopImage(size.width, size.height);
  std::vector<std::uint8_t> output(image.size());
  std::size_t length = 0;

  // Other tables in one strip: its data means something else under the first strip's headers.
  Strips strips = EncodeStrips(image, size);
  // The 256 rows make four strips of 64, so the third begins at row 128. It is replaced by the
  // same rows at quality 60, which brings other quantisation tables than the 85 of its neighbours.
  strips.streams[2] =
      CompressBgrx(image.data() + 128 * size.width * 4, size.width, 64, size.sampling, 60);
  EXPECT_EQ(StitchStrips(Read(strips), size.height, strips.plan.restart_interval, output, length),
            StitchResult::kNotJoinable);

  // Streams a strip can not be: restart markers or optimised tables of their own, progressive
  // coding, cut short, bytes after the end.
  const auto stream = CompressBgrx(image.data(), size.width, 64, size.sampling);
  // The unaltered stream is accepted, so the refusals below are due to the one thing changed in
  // each case.
  EXPECT_TRUE(ReadStripStream(stream));
  for (const char* setting : {"TJ_RESTART", "TJ_PROGRESSIVE"}) {
    // Set for one pass of the loop only, so the settings are tried separately and do not reach the
    // streams used afterwards.
    testing::ScopedEnvironment environment(setting, "1");
    EXPECT_FALSE(ReadStripStream(CompressBgrx(image.data(), size.width, 64, size.sampling)))
        << setting;
  }
  // One byte less cuts the two-byte end marker in half.
  EXPECT_FALSE(ReadStripStream(std::span(stream).first(stream.size() - 1)));
  EXPECT_FALSE(ReadStripStream(std::span(stream).first(stream.size() / 2)));
  auto trailing = stream;
  // A single byte after the end marker is enough for a refusal.
  trailing.push_back(0);
  EXPECT_FALSE(ReadStripStream(trailing));
}

TEST(PicPackStripsTest, LargeImagesComeAsOneStreamWithRestartsAndKeepTheImage) {
  const Size sizes[] = {{1920, 1080, TJSAMP_420}, {1280, 720, TJSAMP_420}};
  PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), PluginStatus::kOk);
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size);
    const auto image = testing::MakeDesktopImage(size.width, size.height);
    std::vector<std::uint8_t> output(image.size());
    int length = 0;
    ASSERT_EQ(encoder.Encode(image, size.width, size.height, 85, output, length), 0);
    output.resize(static_cast<std::size_t>(length));
    // The joined stream carries one header, so the interval is announced once and not once per
    // strip.
    EXPECT_EQ(CountMarkers(output, 0xDD, 0xDD), 1u) << "restart interval";
    EXPECT_EQ(CountMarkers(output, 0xD0, 0xD7), 3u) << "four strips";

    const auto decoded = DecompressBgrx(output, size.width, size.height);
    ASSERT_TRUE(decoded);
    const auto whole = CompressBgrx(image.data(), size.width, size.height, size.sampling);
    // Sharing the work out must not change a pixel compared with coding in one piece.
    EXPECT_TRUE(*decoded == DecompressBgrx(whole, size.width, size.height));
    // Compared with the source as well, since the two decoded pictures could agree and both be
    // wrong.
    EXPECT_GE(testing::Psnr(image.data(), size.width * 4, decoded->data(), size.width * 4,
                            size.width, size.height),
              32.0);
  }
}

TEST(PicPackStripsTest, SmallImagesStayInOnePiece) {
  const int width = 1920, height = 240;  // wide, but too few rows to share out
  const auto image = testing::MakeDesktopImage(width, height);
  PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), PluginStatus::kOk);
  std::vector<std::uint8_t> output(image.size());
  int length = 0;
  ASSERT_EQ(encoder.Encode(image, width, height, 85, output, length), 0);
  output.resize(static_cast<std::size_t>(length));
  // Byte equality holds only if the encoder used 4:2:0 and one piece; the helper's default quality
  // has to match the 85 passed above.
  EXPECT_TRUE(output == CompressBgrx(image.data(), width, height, TJSAMP_420));
}

TEST(PicPackStripsTest, AStreamLongerThanTheBufferIsAnErrorNotAnOverflow) {
  const int width = 1280, height = 720;
  const auto image = testing::MakeDesktopImage(width, height);
  PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), PluginStatus::kOk);
  std::vector<std::uint8_t> output(image.size());
  int needed = 0;
  ASSERT_EQ(encoder.Encode(image, width, height, 85, output, needed), 0);
  // Copied because the later runs are compared with this stream.
  const std::vector<std::uint8_t> expected(output.begin(), output.begin() + needed);

  std::vector<std::uint8_t> guarded(static_cast<std::size_t>(needed) + 16, 0xA5);
  const auto short_by_one = std::span(guarded).first(static_cast<std::size_t>(needed) - 1);
  int length = 0;
  EXPECT_EQ(encoder.Encode(image, width, height, 85, short_by_one, length), PICPACK_E_OUTPUT_SPACE);
  // Nothing from the first byte beyond the short span onwards may have changed, even though the
  // call failed.
  EXPECT_TRUE(std::all_of(guarded.begin() + needed - 1, guarded.end(),
                          [](std::uint8_t byte) { return byte == 0xA5; }));
  // The same encoder works again after the error, and a buffer of exactly the needed size is
  // enough.
  ASSERT_EQ(encoder.Encode(image, width, height, 85, std::span(guarded).first(needed), length), 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), guarded.begin()));
}

// TurboJPEG takes coding settings from the environment too. Strips coded under most of them
// cannot be joined (restart markers or tables of their own, progressive scans): the image must
// still come out right, in one piece.
TEST(PicPackStripsTest, LibrarySettingsFromTheEnvironmentFallBackToOnePiece) {
  const int width = 1280, height = 720;
  const auto image = testing::MakeDesktopImage(width, height);
  for (const char* setting : {"TJ_OPTIMIZE", "TJ_RESTART", "TJ_PROGRESSIVE"}) {
    SCOPED_TRACE(setting);
    // In force before the encoder opens and until the end of the pass, so the reference stream
    // below is coded under the same setting.
    testing::ScopedEnvironment environment(setting, "1");
    PicPackEncoder encoder;
    ASSERT_EQ(encoder.Open(), PluginStatus::kOk);
    std::vector<std::uint8_t> output(image.size());
    int length = 0;
    ASSERT_EQ(encoder.Encode(image, width, height, 85, output, length), 0);
    const auto whole = CompressBgrx(image.data(), width, height, TJSAMP_420);
    const auto decoded = DecompressBgrx(std::span(output).first(length), width, height);
    ASSERT_TRUE(decoded);
    // Pixels are compared and not bytes, because the setting changes how the stream is coded but
    // not what it shows.
    EXPECT_TRUE(*decoded == DecompressBgrx(whole, width, height));
  }
}

}  // namespace
}  // namespace velmora::platform
