/*
 * Checks the JPEG and H.264 encoder plug-ins by encoding generated desktop images into buffers the
 * caller owns and inspecting the bytes that come back. JPEG output is read back with TurboJPEG,
 * and H.264 output is judged by the NAL unit types found in it. An encoder must be opened before
 * it encodes. Other tests cover refused arguments and streams too large for the buffer.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <set>

#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"
#include "tests/codec/test_images.h"

namespace velmora::platform {
namespace {

// NAL unit types of an Annex-B byte stream.
std::multiset<int> NalTypes(std::span<const std::uint8_t> stream) {
  std::multiset<int> types;
  // The bound leaves room for the type byte after the start code. A four-byte start code matches
  // at its second zero: in 00 00 00 01 65 the match is at index 1, and 0x65 & 0x1F gives 5, an IDR
  // slice.
  for (std::size_t i = 0; i + 3 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      types.insert(stream[i + 3] & 0x1F);
      // Together with the loop's own step this moves on to the NAL header byte.
      i += 2;
    }
  }
  return types;
}

TEST(PicPackPluginTest, EncodesIntoACallerBufferSmallerThanTheWorstCase) {
  const int width = 256, height = 256;
  const auto image = testing::MakeDesktopImage(width, height);
  PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), PluginStatus::kOk);

  std::vector<std::uint8_t> output(64 * 1024);  // well below tjBufSize, enough for the stream
  // Guards the premise of the test: if the buffer reached the worst case, the encode below would
  // prove nothing.
  ASSERT_LT(output.size(), tjBufSize(width, height, TJSAMP_420));
  int length = 0;
  ASSERT_EQ(encoder.Encode(image, width, height, 85, output, length), 0);
  ASSERT_GT(length, 4);
  // A complete JPEG starts with FF D8 and ends with FF D9, so a cut-off stream would fail here.
  EXPECT_EQ(output[0], 0xFF);
  EXPECT_EQ(output[1], 0xD8);
  EXPECT_EQ(output[length - 2], 0xFF);
  EXPECT_EQ(output[length - 1], 0xD9);

  tjhandle decoder = tjInitDecompress();
  int w = 0, h = 0, sampling = -1, colourspace = -1;
  // Reading the header is enough to confirm the size and the 4:2:0 sampling; no pixels are
  // decoded.
  ASSERT_EQ(tjDecompressHeader3(decoder, output.data(), length, &w, &h, &sampling, &colourspace),
            0);
  tjDestroy(decoder);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(sampling, TJSAMP_420);
}

TEST(PicPackPluginTest, AStreamThatDoesNotFitIsAnErrorNotAnOverflow) {
  const auto image = testing::MakeDesktopImage(128, 128);
  PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), PluginStatus::kOk);
  std::vector<std::uint8_t> output(100);
  int length = 0;
  EXPECT_EQ(encoder.Encode(image, 128, 128, 85, output, length), PICPACK_E_OUTPUT_SPACE);
}

TEST(EncoderPluginsTest, AnImageOfAnotherSizeIsRefusedNotReadAskew) {
  // A frame-buffer row wider than the output image must not reach the encoder as if it fit.
  const auto wide = testing::MakeDesktopImage(336, 240);
  std::vector<std::uint8_t> output(336 * 240 * 4);
  int length = 0;

  AvcPackEncoder h264;
  ASSERT_EQ(h264.Open(320, 240, 85), PluginStatus::kOk);
  // The encoder was opened for 320x240, or 307200 bytes. The 336-wide image has 322560, and
  // accepting it would shift each row by 16 pixels more than the last.
  EXPECT_EQ(h264.Encode(wide, output, length), AVCPACK_E_ARGUMENT);
  // One pixel short is refused as well, and the exact size below is accepted, so the length must
  // match exactly.
  EXPECT_EQ(h264.Encode(std::span(wide).first(320 * 240 * 4 - 4), output, length),
            AVCPACK_E_ARGUMENT);
  EXPECT_EQ(h264.Encode(std::span(wide).first(320 * 240 * 4), output, length), 0);

  PicPackEncoder jpeg;
  ASSERT_EQ(jpeg.Open(), PluginStatus::kOk);
  // One byte less than the 1024 that a 16x16 image needs.
  EXPECT_EQ(jpeg.Encode(std::span(wide).first(16 * 16 * 4 - 1), 16, 16, 85, output, length),
            PICPACK_E_ARGUMENT);
  EXPECT_EQ(jpeg.Encode(wide, 0, 16, 85, output, length), PICPACK_E_ARGUMENT);
}

TEST(PicPackPluginTest, RefusesBadArguments) {
  // The library's functions are called directly, because the bit depth and sampling are not
  // parameters of the encoder class's Encode.
  SharedLibrary library(PluginPath("PicPack"));
  ASSERT_TRUE(library.IsLoaded()) << library.error();
  auto* init = library.Symbol<PicPackInitFunction>("PicPack_Init");
  auto* encode = library.Symbol<PicPackEncodeFunction>("PicPack_Encode");
  auto* close = library.Symbol<PicPackCloseFunction>("PicPack_Close");
  ASSERT_TRUE(init && encode && close);
  void* handle = init();
  ASSERT_NE(handle, nullptr);
  std::vector<std::uint8_t> pixels(16 * 16 * 4), output(4096);
  struct Case {
    const char* name;
    unsigned char* output;
    int capacity;
    int width;
    int bits;
    int sampling;
  };
  // Each case spoils one argument of an otherwise valid call: 4096 bytes of output, width 16, 24
  // bits, sampling 420.
  const Case cases[] = {
      {"bits", output.data(), 4096, 16, 16, 420},
      {"sampling", output.data(), 4096, 16, 24, 411},
      {"width", output.data(), 4096, 0, 24, 420},
      {"no output", nullptr, 4096, 16, 24, 420},
      {"no capacity", output.data(), 0, 16, 24, 420},
  };
  for (const auto& c : cases) {
    // The length goes in as the buffer's capacity, so it is set anew for each case.
    int length = c.capacity;
    EXPECT_EQ(encode(handle, c.output, &length, pixels.data(), c.width, 16, c.bits, 85, c.sampling),
              PICPACK_E_ARGUMENT)
        << c.name;
  }
  close(handle);
  // Closing a null handle must be harmless.
  close(nullptr);
}

TEST(AvcPackPluginTest, LowLatencyAnnexBWithAnIdrOnRequest) {
  const int width = 320, height = 240;
  AvcPackEncoder encoder;
  ASSERT_EQ(encoder.Open(width, height, 85), PluginStatus::kOk) << encoder.detail();
  std::vector<std::uint8_t> output(width * height * 4);
  int length = 0;

  // Every image gives its coded frame at once (no B-frames, no look-ahead).
  ASSERT_EQ(encoder.Encode(testing::MakeDesktopImage(width, height, 0), output, length), 0);
  ASSERT_GT(length, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(output.begin(), output.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 1}));
  auto types = NalTypes(std::span(output).first(length));
  // Types 7, 8 and 5 are SPS, PPS and IDR slice: a decoder can start from this first output alone.
  EXPECT_TRUE(types.count(7) && types.count(8) && types.count(5)) << "SPS, PPS and IDR first";

  ASSERT_EQ(encoder.Encode(testing::MakeDesktopImage(width, height, 1), output, length), 0);
  ASSERT_GT(length, 0);
  types = NalTypes(std::span(output).first(length));
  // With no key frame requested, the second image is coded as non-IDR slices, type 1.
  EXPECT_EQ(types.count(5), 0u);
  EXPECT_GE(types.count(1), 1u);  // one slice per encoder thread

  // The request takes effect at the next Encode, which must bring the parameter sets again along
  // with the IDR.
  encoder.RequestKeyFrame();
  ASSERT_EQ(encoder.Encode(testing::MakeDesktopImage(width, height, 2), output, length), 0);
  types = NalTypes(std::span(output).first(length));
  EXPECT_TRUE(types.count(7) && types.count(5));
}

TEST(AvcPackPluginTest, AFrameThatDoesNotFitIsAnErrorAndTheNextIsAnIdr) {
  const int width = 320, height = 240;
  AvcPackEncoder encoder;
  ASSERT_EQ(encoder.Open(width, height, 85), PluginStatus::kOk);
  std::vector<std::uint8_t> output(width * height * 4);
  int length = 0;
  ASSERT_EQ(encoder.Encode(testing::MakeDesktopImage(width, height, 0), output, length), 0);

  // Eight bytes cannot hold the coded frame, so this image is lost to the receiver.
  std::vector<std::uint8_t> tiny(8);
  EXPECT_EQ(encoder.Encode(testing::MakeDesktopImage(width, height, 1), tiny, length),
            AVCPACK_E_OUTPUT_SPACE);
  // Without the reset, the length left from the first encode could be taken for valid output.
  EXPECT_EQ(length, 0);
  ASSERT_EQ(encoder.Encode(testing::MakeDesktopImage(width, height, 2), output, length), 0);
  // The lost frame could be a reference for later ones, so coding must restart with an IDR without
  // a request from the caller.
  EXPECT_GE(NalTypes(std::span(output).first(length)).count(5), 1u);
}

}  // namespace
}  // namespace velmora::platform
