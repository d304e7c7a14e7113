// Blocks made the sender's way (encoder plug-ins, LZO layer, wire format) and read the
// receiver's way, at full screen and at each split position.
#include <gtest/gtest.h>

#include <ostream>

#include "JXSClientSDK/JXSClientWire/IbWire.h"
#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"
#include "platform/lzo/lzo1x.h"
#include "tests/codec/test_images.h"
#include "tools/receiver-image/image_block_receiver.h"

namespace velmora {
namespace {

using receiver::BlockOutcome;
using receiver::ImageBlockReceiver;
using receiver::MemoryByteSource;

constexpr int kReceiverWidth = 1280;
constexpr int kReceiverHeight = 720;

// One place on the receiver's screen. The position code travels in the block body; the rectangle,
// in receiver pixels, is where the tests expect the picture to appear.
struct Placement {
  const char* name;
  std::uint8_t position;
  int x;
  int y;
  int width;
  int height;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Placement& p, std::ostream* os) {
  *os << p.name;
}

// The four quarters tile the 1280x720 screen without gap or overlap: 640 + 640 across, 360 + 360
// down.
const Placement kPlacements[] = {
    {"Full", 0x80, 0, 0, 1280, 720},        {"TopLeft", 1, 0, 0, 640, 360},
    {"TopRight", 2, 640, 0, 640, 360},      {"BottomLeft", 3, 0, 360, 640, 360},
    {"BottomRight", 4, 640, 360, 640, 360},
};

// Builds one block in wire order, header and then body with its data. These tests pass coding 2
// for LZO data, 4 for JPEG and 7 for H.264. The corners in rect are inclusive and relative to the
// placement, so a full picture ends at width - 1 and height - 1.
std::vector<std::uint8_t> FrameBlock(std::uint8_t bpp, std::uint8_t coding,
                                     const ImageBlockRect& rect, const Placement& placement,
                                     std::span<const std::uint8_t> data, std::uint32_t sequence,
                                     std::uint16_t fsn = 1, std::uint16_t ftot = 1) {
  std::vector<std::uint8_t> block;
  ImageBlockHeader::ForBlock(bpp, coding, 0, rect, {placement.x, placement.y, placement.height},
                             false)
      .AppendTo(block);
  ImageBlockBody{sequence, placement.position, fsn, ftot}.AppendTo(block, data);
  return block;
}

// Feeds one block to the receiver. Nothing may remain in the source: on a continuous stream,
// left-over bytes would be taken for the start of the next block.
void ExpectPasted(ImageBlockReceiver& receiver, std::vector<std::uint8_t> block) {
  MemoryByteSource source(std::move(block));
  const auto result = receiver.ReadBlock(source);
  EXPECT_EQ(result.outcome, BlockOutcome::kPasted) << result.error;
  EXPECT_EQ(source.remaining(), 0u);
}

// Compares the placement's part of the canvas with the image sent. The canvas keeps its own
// stride: for BottomRight the first byte is at (360 * 1280 + 640) * 4 = 1845760, and rows there
// are 5120 bytes apart against 2560 in the image.
double PsnrAt(const receiver::Canvas& canvas, const Placement& p,
              const std::vector<std::uint8_t>& image) {
  return testing::Psnr(canvas.data() + (static_cast<std::size_t>(p.y) * canvas.width() + p.x) * 4,
                       canvas.width() * 4, image.data(), p.width * 4, p.width, p.height);
}

// Nothing may be drawn outside the placement: the canvas starts black.
int PixelsDrawnOutside(const receiver::Canvas& canvas, const Placement& p) {
  int drawn = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // The right and bottom bounds are exclusive: for TopLeft, column 639 is inside and column
      // 640 outside.
      const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
      const auto pixel = canvas.Pixel(x, y);
      drawn += !inside && (pixel.b || pixel.g || pixel.r);
    }
  }
  return drawn;
}

class RoundTrip : public ::testing::TestWithParam<Placement> {};

TEST_P(RoundTrip, LzoStripsArriveByteExact) {
  const Placement& p = GetParam();
  // The position code doubles as the frame number, so each placement gets a different picture.
  // Code 0x80 shifts the first window by 1024 pixels, and the drawing code clips what leaves the
  // image.
  const auto image = testing::MakeDesktopImage(p.width, p.height, p.position);
  ImageBlockReceiver receiver(kReceiverWidth, kReceiverHeight);
  platform::Lzo1xCompressor compressor;
  std::vector<std::uint8_t> packed;

  // Two strips, the second starting part-way down, as a cut block is sent.
  const int split = p.height / 3;
  // Both corners are inclusive. With 360 rows the split is 120, giving rows 0 to 119 and 120 to
  // 359.
  const ImageBlockRect strips[] = {{0, 0, p.width - 1, split - 1},
                                   {0, split, p.width - 1, p.height - 1}};
  std::uint32_t sequence = 0;
  for (const auto& strip : strips) {
    // The + 1 makes up for the inclusive last row: in a 640x360 image the second strip starts at
    // byte 120 * 640 * 4 = 307200 and holds 240 rows, or 614400 bytes.
    const auto pixels =
        std::span(image).subspan(static_cast<std::size_t>(strip.y1) * p.width * 4,
                                 static_cast<std::size_t>(strip.y2 - strip.y1 + 1) * p.width * 4);
    // Sized for the worst case before each call, since data that does not compress can grow; only
    // the first *size bytes are sent.
    packed.resize(platform::Lzo1xBound(pixels.size()));
    const auto size = compressor.Compress(pixels, packed);
    ASSERT_TRUE(size);
    // The sequence number also serves as the piece number, so the strips go out as 1 of 2 and 2 of
    // 2.
    ++sequence;
    ExpectPasted(receiver, FrameBlock(32, 2, strip, p, std::span(packed).first(*size), sequence,
                                      static_cast<std::uint16_t>(sequence), 2));
  }
  // Equality matters here, not a minimum: a single sample off by one in a 1280x720 picture would
  // score about 112.5 dB, above the 99 that stands for no difference.
  EXPECT_EQ(PsnrAt(receiver.canvas(), p, image), 99.0) << "not byte-exact";
  EXPECT_EQ(PixelsDrawnOutside(receiver.canvas(), p), 0);
}

TEST_P(RoundTrip, JpegAtQuality85KeepsTheImage) {
  const Placement& p = GetParam();
  const auto image = testing::MakeDesktopImage(p.width, p.height, p.position);
  ImageBlockReceiver receiver(kReceiverWidth, kReceiverHeight);
  platform::PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), platform::PluginStatus::kOk) << encoder.detail();
  // As large as the raw pixels, which leaves ample room for the coded picture; length then tells
  // how much of it was used.
  std::vector<std::uint8_t> output(image.size());
  int length = 0;
  ASSERT_EQ(encoder.Encode(image, p.width, p.height, 85, output, length), 0);

  ExpectPasted(receiver, FrameBlock(32, 4, {0, 0, p.width - 1, p.height - 1}, p,
                                    std::span(output).first(length), 1));
  EXPECT_GE(PsnrAt(receiver.canvas(), p, image), 32.0);
  EXPECT_EQ(PixelsDrawnOutside(receiver.canvas(), p), 0);
}

// One encoder and one receiver serve all three frames, so later pictures may build on earlier
// ones, as they do in a running session.
TEST_P(RoundTrip, H264FramesFollowTheScreen) {
  const Placement& p = GetParam();
  ImageBlockReceiver receiver(kReceiverWidth, kReceiverHeight);
  platform::AvcPackEncoder encoder;
  ASSERT_EQ(encoder.Open(p.width, p.height, 85), platform::PluginStatus::kOk) << encoder.detail();
  std::vector<std::uint8_t> output(static_cast<std::size_t>(p.width) * p.height * 4);
  for (std::uint32_t frame = 0; frame < 3; ++frame) {
    // The frame number moves the windows, so a receiver still showing the previous picture would
    // score lower.
    const auto image = testing::MakeDesktopImage(p.width, p.height, static_cast<int>(frame));
    int length = 0;
    ASSERT_EQ(encoder.Encode(image, output, length), 0);
    ASSERT_GT(length, 0);
    ExpectPasted(receiver, FrameBlock(32, 7, {0, 0, p.width - 1, p.height - 1}, p,
                                      std::span(output).first(length), frame + 1));
    EXPECT_GE(PsnrAt(receiver.canvas(), p, image), 30.0) << "frame " << frame;
  }
  EXPECT_EQ(PixelsDrawnOutside(receiver.canvas(), p), 0);
}

// The returned name becomes the end of the test's name, as in
// Positions/RoundTrip.LzoStripsArriveByteExact/TopLeft. Names must therefore be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Positions, RoundTrip, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegRoundTrip, QualityHundredReachesRefinementLevel) {
  const Placement p = kPlacements[0];
  const auto image = testing::MakeDesktopImage(p.width, p.height);
  ImageBlockReceiver receiver(kReceiverWidth, kReceiverHeight);
  platform::PicPackEncoder encoder;
  ASSERT_EQ(encoder.Open(), platform::PluginStatus::kOk);
  std::vector<std::uint8_t> output(image.size());
  int length = 0;
  ASSERT_EQ(encoder.Encode(image, p.width, p.height, 100, output, length), 0);
  ExpectPasted(receiver, FrameBlock(32, 4, {0, 0, p.width - 1, p.height - 1}, p,
                                    std::span(output).first(length), 1));
  // Far stricter than the 32 dB asked at quality 85, so a quality value that got lost on the way
  // to the encoder would show.
  EXPECT_GE(PsnrAt(receiver.canvas(), p, image), 45.0);
}

// A coded frame that never reaches the receiver breaks the pictures that refer to it; the IDR
// asked for after the drop repairs the picture at once.
TEST(H264RoundTrip, IdrAfterADroppedFrameRestoresThePicture) {
  const int width = 640, height = 360;
  // The receiver has the size of the picture here, so this placement covers its whole canvas.
  const Placement p{"Full", 0x80, 0, 0, width, height};
  ImageBlockReceiver receiver(width, height);
  platform::AvcPackEncoder encoder;
  ASSERT_EQ(encoder.Open(width, height, 85), platform::PluginStatus::kOk);
  std::vector<std::uint8_t> output(static_cast<std::size_t>(width) * height * 4);
  int length = 0;
  std::uint32_t sequence = 0;

  const auto first = testing::MakeDesktopImage(width, height, 0);
  ASSERT_EQ(encoder.Encode(first, output, length), 0);
  ExpectPasted(receiver, FrameBlock(32, 7, {0, 0, width - 1, height - 1}, p,
                                    std::span(output).first(length), ++sequence));

  const auto dropped = testing::MakeDesktopImage(width, height, 6);
  // Encoding moves the encoder on to a picture the receiver has never seen, which is what makes
  // the next ordinary frame undecodable for it.
  ASSERT_EQ(encoder.Encode(dropped, output, length), 0);  // never sent
  encoder.RequestKeyFrame();

  const auto next = testing::MakeDesktopImage(width, height, 7);
  ASSERT_EQ(encoder.Encode(next, output, length), 0);
  // The dropped frame used no sequence number: the receiver sees 1 and then 2.
  ExpectPasted(receiver, FrameBlock(32, 7, {0, 0, width - 1, height - 1}, p,
                                    std::span(output).first(length), ++sequence));
  EXPECT_GE(PsnrAt(receiver.canvas(), p, next), 30.0);
}

TEST(LzoRoundTrip, SixteenBitPixelsExpandToTheirColours) {
  const Placement p{"Full", 0x80, 0, 0, 2, 1};
  // Pure red, pure green as RGB 5-6-5 little-endian words.
  const std::vector<std::uint8_t> pixels = {0x00, 0xF8, 0xE0, 0x07};
  platform::Lzo1xCompressor compressor;
  std::vector<std::uint8_t> packed(platform::Lzo1xBound(pixels.size()));
  const auto size = compressor.Compress(pixels, packed);
  ASSERT_TRUE(size);
  ImageBlockReceiver receiver(4, 4);
  // The inclusive corners 0,0 to 1,0 describe two pixels in one row.
  ExpectPasted(receiver, FrameBlock(16, 2, {0, 0, 1, 0}, p, std::span(packed).first(*size), 1));
  // Full range is required: shifting the five red bits 11111 up by three would give only 248, and
  // the six green bits shifted by two only 252.
  EXPECT_EQ(receiver.canvas().Pixel(0, 0).r, 255);
  EXPECT_EQ(receiver.canvas().Pixel(0, 0).g, 0);
  EXPECT_EQ(receiver.canvas().Pixel(1, 0).g, 255);
  EXPECT_EQ(receiver.canvas().Pixel(1, 0).b, 0);
}

TEST(AckRoundTrip, BothSidesAgreeOnAcknowledgementAndHandshake) {
  // 0x01020304 has four different bytes, so a swapped byte order cannot go unnoticed; the others
  // are the ends of the range and the first number in use.
  for (const std::uint32_t sequence : {0u, 1u, 0x01020304u, 0xFFFFFFFFu}) {
    const auto sent = receiver::AckBytes(sequence);
    EXPECT_EQ(sent, IbAck{sequence}.Serialize());
    EXPECT_TRUE(std::equal(IB_FRAME_PREFIX.begin(), IB_FRAME_PREFIX.end(), sent.begin()));
    EXPECT_EQ(sent[7], IB_CODE_ACK);
    // The sequence number occupies the four bytes after the code byte, at offsets 8 to 11.
    EXPECT_EQ(IbAck::FromPayload(std::span(sent).subspan<8, 4>()).sequence, sequence);
  }
  // The receiver's own handshake bytes have to pass the sender's check.
  EXPECT_TRUE(IbHandshake::Matches(receiver::HandshakeBytes()));
}

}  // namespace
}  // namespace velmora
