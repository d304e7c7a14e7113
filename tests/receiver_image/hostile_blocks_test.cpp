// Blocks that break the format in one place each: the receiver names the fault, never crashes,
// and stays in step with the stream whenever the framing itself is sound.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <functional>
#include <ostream>

#include "JXSClientSDK/JXSClientWire/IbWire.h"
#include "platform/lzo/lzo1x.h"
#include "tools/receiver-image/image_block_receiver.h"

namespace velmora::receiver {
namespace {

constexpr int kCanvasWidth = 64;
constexpr int kCanvasHeight = 32;
// The header ends with the second copy of the raw length, in bytes 30 to 33, so the body starts at
// 34. The body opens with 12 bytes that begin with the encoded length, and the encoded data
// follows them.
constexpr std::size_t kBodyStart = 34;

std::vector<std::uint8_t> MakeBlock(std::uint8_t coding, const ImageBlockRect& rect,
                                    std::span<const std::uint8_t> data, std::uint32_t sequence,
                                    std::uint16_t fsn = 1, std::uint16_t ftot = 1) {
  // The header has to be appended before the body, since the offsets used by the helpers below
  // count from the start of the header. The tests use coding 2 for LZO, 4 for JPEG and 7 for
  // H.264.
  std::vector<std::uint8_t> block;
  ImageBlockHeader::ForBlock(32, coding, 0, rect, {0, 0, kCanvasHeight}, false).AppendTo(block);
  ImageBlockBody{sequence, 0x80, fsn, ftot}.AppendTo(block, data);
  return block;
}

// A 4 x 2 LZO block at (8, 4).
std::vector<std::uint8_t> ValidLzoBlock(std::uint32_t sequence = 1) {
  std::vector<std::uint8_t> pixels(4 * 2 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The 32 values run from 1 to 218 without wrapping, so they all differ and none is 0. A drawn
    // pixel can therefore never be mistaken for the black canvas.
    pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  platform::Lzo1xCompressor compressor;
  std::vector<std::uint8_t> packed(platform::Lzo1xBound(pixels.size()));
  const auto size = compressor.Compress(pixels, packed);
  // The buffer was sized for the worst case. Without this cut its unused end would be sent as
  // encoded data.
  packed.resize(size.value());
  // Inclusive corners: 8 to 11 is four columns and 4 to 5 is two rows.
  return MakeBlock(2, {8, 4, 11, 5}, packed, sequence);
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  // Numbers in the block are big-endian, so the high byte comes first.
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    // Shifts by 24, 16, 8 and 0 bits, again with the highest byte first.
    b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
}

std::uint32_t Get(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    // Reads the same byte order back; size is the number of bytes, at most 4 for the result to
    // fit.
    v = v << 8 | b[at + i];
  }
  return v;
}

// Sets coordinates and raw length (both copies) and makes the check sum agree again, so that a
// case reaches the check it is meant for.
void SetRect(std::vector<std::uint8_t>& b, int x1, int y1, int x2, int y2, std::uint32_t rawlen) {
  Put16(b, 14, static_cast<std::uint16_t>(x1));
  Put16(b, 16, static_cast<std::uint16_t>(y1));
  Put16(b, 18, static_cast<std::uint16_t>(x2));
  Put16(b, 20, static_cast<std::uint16_t>(y2));
  Put32(b, 22, rawlen);
  Put32(b, 30, rawlen);
  // The check sum is the four coordinates plus the raw length: 8 + 4 + 11 + 5 + 32 = 60 for the
  // valid block.
  Put32(b, 26, static_cast<std::uint32_t>(x1 + y1 + x2 + y2) + rawlen);
}

std::size_t TrailerStart(const std::vector<std::uint8_t>& b) {
  // Uses the encoded length stored in the block, so call it before a case changes that field. The
  // trailer has the sequence number at offset 0, fsn at 5 and ftot at 7.
  return kBodyStart + 12 + Get(b, kBodyStart, 4);
}

// One way to damage a valid block. spoil edits the bytes in place, outcome is what the receiver
// must return, and error is a piece of text that its message must contain.
struct HostileCase {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> spoil;
  BlockOutcome outcome;
  const char* error;
};

// GoogleTest finds this function by its name and argument type and prints the case name instead of
// the bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

// Cases with kStreamBroken damage marks, lengths or header checks, after which the start of the
// next block is no longer known. Those with kRejected keep the framing intact and spoil only a
// value or the data. OutsideTheCanvas, for example, has a correct length and check sum, but its
// last column is 64 while the canvas ends at 63.
const HostileCase kHostileCases[] = {
    {"Magic", [](auto& b) { b[0] = 'X'; }, BlockOutcome::kStreamBroken, "magic"},
    {"RawLengthCopiesDiffer", [](auto& b) { b[33] ^= 1; }, BlockOutcome::kStreamBroken,
     "raw lengths differ"},
    {"CheckSum", [](auto& b) { b[29] ^= 1; }, BlockOutcome::kStreamBroken, "check sum"},
    {"CornersSwapped", [](auto& b) { SetRect(b, 11, 4, 8, 5, 32); }, BlockOutcome::kStreamBroken,
     "swapped"},
    {"RawLengthNotTheRectangle", [](auto& b) { SetRect(b, 8, 4, 11, 5, 999); },
     BlockOutcome::kStreamBroken, "does not match"},
    {"BodyMark", [](auto& b) { b[kBodyStart + 4] = 'W'; }, BlockOutcome::kStreamBroken, "VSMK"},
    {"MarkNumber", [](auto& b) { b[kBodyStart + 11] ^= 1; }, BlockOutcome::kStreamBroken,
     "0x0132419A"},
    {"EncodedLengthShort", [](auto& b) { Put32(b, kBodyStart, Get(b, kBodyStart, 4) - 1); },
     BlockOutcome::kStreamBroken, "IBTAIL"},
    {"Tail", [](auto& b) { b.back() = 'X'; }, BlockOutcome::kStreamBroken, "IBTAIL"},
    {"HeaderReservedByte", [](auto& b) { b[9] = 1; }, BlockOutcome::kRejected, "reserved"},
    {"BodyReservedByte", [](auto& b) { b[TrailerStart(b) + 20] = 1; }, BlockOutcome::kRejected,
     "reserved"},
    {"UnknownCoding", [](auto& b) { b[8] = 3; }, BlockOutcome::kRejected, "unknown coding"},
    {"JpegAtSixteenBits",
     [](auto& b) {
       b[7] = 16;
       b[8] = 4;
       // At 16 bits a pixel takes two bytes, so 4 x 2 pixels need a raw length of 16. With the old
       // 32 the block would fail the length check before the coding is looked at.
       SetRect(b, 8, 4, 11, 5, 16);
     },
     BlockOutcome::kRejected, "bpp 16"},
    {"SequenceSkipsAhead", [](auto& b) { Put32(b, TrailerStart(b), 3); }, BlockOutcome::kRejected,
     "sequence number 3"},
    {"FsnZero", [](auto& b) { Put16(b, TrailerStart(b) + 5, 0); }, BlockOutcome::kRejected,
     "block 0 of 1"},
    {"FsnAboveFtot", [](auto& b) { Put16(b, TrailerStart(b) + 5, 2); }, BlockOutcome::kRejected,
     "block 2 of 1"},
    {"FtotZero", [](auto& b) { Put16(b, TrailerStart(b) + 7, 0); }, BlockOutcome::kRejected,
     "of 0"},
    {"OutsideTheCanvas", [](auto& b) { SetRect(b, 61, 4, 64, 5, 32); }, BlockOutcome::kRejected,
     "outside"},
    {"CorruptLzoData", [](auto& b) { b[kBodyStart + 12] ^= 0x55; }, BlockOutcome::kRejected, "LZO"},
};

class HostileBlock : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBlock, IsRefusedWithAClearError) {
  const HostileCase& c = GetParam();
  auto bytes = ValidLzoBlock();
  c.spoil(bytes);
  // Taken now, because the bytes are moved into the source below.
  const std::size_t size = bytes.size();
  ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
  MemoryByteSource source(std::move(bytes));
  const auto result = receiver.ReadBlock(source);
  EXPECT_EQ(result.outcome, c.outcome) << result.error;
  EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  if (c.outcome == BlockOutcome::kRejected) {
    // Reading to the end leaves the source at the start of the next block, so the stream can go
    // on.
    EXPECT_EQ(source.consumed(), size) << "a rejected block is still read whole";
  }
  const Canvas& canvas = receiver.canvas();
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // The OR is 0 only when all three channels are 0, so a single changed channel anywhere on
      // the canvas is noticed.
      ASSERT_EQ(canvas.Pixel(x, y).r | canvas.Pixel(x, y).g | canvas.Pixel(x, y).b, 0)
          << "drawn at " << x << "," << y;
    }
  }
}

// The case name becomes part of the test name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostileBlock, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageBlockReceiverTest, ValidBlockIsDrawnAtItsPosition) {
  ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
  MemoryByteSource source(ValidLzoBlock());
  const auto result = receiver.ReadBlock(source);
  ASSERT_EQ(result.outcome, BlockOutcome::kPasted) << result.error;
  EXPECT_EQ(result.trailer.sequence, 1u);
  EXPECT_EQ(result.trailer.position, 0x80);
  // Pixel (9, 5) is pixel 5 of the block: bytes 20..22 = 141, 148, 155 as B, G, R.
  EXPECT_EQ(receiver.canvas().Pixel(9, 5).b, 141);
  EXPECT_EQ(receiver.canvas().Pixel(9, 5).r, 155);
  // Column 7 lies just left of the block, which starts at 8, and must stay black.
  EXPECT_EQ(receiver.canvas().Pixel(7, 4).b, 0);
}

TEST(ImageBlockReceiverTest, AnEncodedLengthBeyondTheBoundIsRefusedBeforeReading) {
  // One length close to the 32-bit maximum and one of only 65571. Neither block holds that much
  // data, so the refusal has to come from the length field itself.
  for (const std::uint32_t enclen : {0xFFFFFFF0u, 65536u + 32 + 2 + 1}) {
    auto bytes = ValidLzoBlock();
    Put32(bytes, kBodyStart, enclen);
    ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
    MemoryByteSource source(std::move(bytes));
    const auto result = receiver.ReadBlock(source);
    EXPECT_EQ(result.outcome, BlockOutcome::kStreamBroken);
    EXPECT_NE(result.error.find("exceeds the bound"), std::string::npos) << result.error;
    // The 34 header bytes and the 12 bytes of the body head have been read, 46 in all, and none of
    // the data.
    EXPECT_EQ(source.consumed(), kBodyStart + 12) << "nothing read past the body head";
  }
  // The receiver's own ceiling holds whatever the raw length.
  ImageBlockReceiver strict(kCanvasWidth, kCanvasHeight, /*max_encoded_bytes=*/8);
  // A valid block, but its 32 different bytes cannot be packed into 8, so the receiver's limit
  // refuses it.
  MemoryByteSource source(ValidLzoBlock());
  EXPECT_EQ(strict.ReadBlock(source).outcome, BlockOutcome::kStreamBroken);
}

TEST(ImageBlockReceiverTest, StreamEndingAnywhereInsideABlockEndsCleanly) {
  const auto whole = ValidLzoBlock();
  // Cuts before the first byte, inside the header, inside the body head, and one byte before the
  // end.
  for (std::size_t keep : {std::size_t{0}, std::size_t{20}, kBodyStart + 6, whole.size() - 1}) {
    ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
    MemoryByteSource source(std::vector<std::uint8_t>(whole.begin(), whole.begin() + keep));
    const auto result = receiver.ReadBlock(source);
    // A stream with no bytes at all gives the same outcome as one cut inside a block, and also
    // comes with a message.
    EXPECT_EQ(result.outcome, BlockOutcome::kEnded) << keep;
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(ImageBlockReceiverTest, SequenceNumbersRunOnAndRestartAtOne) {
  // A single receiver serves all steps, because the last sequence number is what the test is
  // about.
  ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
  const struct {
    std::uint32_t sequence;
    BlockOutcome outcome;
  } steps[] = {
      {1, BlockOutcome::kPasted},   {2, BlockOutcome::kPasted}, {3, BlockOutcome::kPasted},
      {5, BlockOutcome::kRejected}, {6, BlockOutcome::kPasted}, {1, BlockOutcome::kPasted},
      {1, BlockOutcome::kPasted},   {2, BlockOutcome::kPasted}, {2, BlockOutcome::kRejected},
  };
  // After 3 the receiver expects 4, so 5 is rejected, but 6 is then accepted because it follows 5.
  // Number 1 is accepted at any point, even straight after another 1, while a repeated 2 is
  // rejected.
  for (const auto& step : steps) {
    MemoryByteSource source(ValidLzoBlock(step.sequence));
    const auto result = receiver.ReadBlock(source);
    EXPECT_EQ(result.outcome, step.outcome) << step.sequence << ": " << result.error;
    // A rejected block moves the number on as well, so one gap costs one block and not all that
    // follow.
    EXPECT_EQ(receiver.last_sequence(), step.sequence);
  }
}

TEST(ImageBlockReceiverTest, JpegOfAnotherSizeThanItsBlockIsRefused) {
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
  tjhandle compressor = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  // The row pitch is 64 bytes, 16 pixels of 4 bytes. With a null buffer and length 0 the library
  // allocates the output itself, so it is copied into a vector and released with tjFree.
  ASSERT_EQ(tjCompress2(compressor, pixels.data(), 16, 64, 16, TJPF_BGRX, &jpeg, &length,
                        TJSAMP_420, 85, 0),
            0);
  const std::vector<std::uint8_t> data(jpeg, jpeg + length);
  tjFree(jpeg);
  tjDestroy(compressor);

  ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
  // The rectangle is 32 pixels wide, but the picture in it only 16.
  MemoryByteSource wrong(MakeBlock(4, {0, 0, 31, 15}, data, 1));
  const auto refused = receiver.ReadBlock(wrong);
  EXPECT_EQ(refused.outcome, BlockOutcome::kRejected);
  EXPECT_NE(refused.error.find("JPEG is 16x16"), std::string::npos) << refused.error;

  // Sequence 2 is right although block 1 was refused, since a rejected block still counts. Columns
  // 16 to 31 now match the width of the picture.
  MemoryByteSource right(MakeBlock(4, {16, 0, 31, 15}, data, 2));
  EXPECT_EQ(receiver.ReadBlock(right).outcome, BlockOutcome::kPasted);
  // JPEG is lossy, so the grey value 200 may be off by a little.
  EXPECT_NEAR(receiver.canvas().Pixel(20, 8).g, 200, 2);
  // Column 15 is outside this block but was inside the refused one, so black here shows that the
  // refused block drew nothing.
  EXPECT_EQ(receiver.canvas().Pixel(15, 8).g, 0);
}

TEST(ImageBlockReceiverTest, GarbageH264IsRefused) {
  const std::vector<std::uint8_t> data = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0xFF, 0x13};
  ImageBlockReceiver receiver(kCanvasWidth, kCanvasHeight);
  // MakeBlock gives the data sound framing and a rectangle that fills the canvas, so only the
  // decoder can object. The outcome is therefore kRejected and not kStreamBroken.
  MemoryByteSource source(MakeBlock(7, {0, 0, 63, 31}, data, 1));
  const auto result = receiver.ReadBlock(source);
  EXPECT_EQ(result.outcome, BlockOutcome::kRejected);
  EXPECT_NE(result.error.find("H.264"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace velmora::receiver
