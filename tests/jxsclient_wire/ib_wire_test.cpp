/*
 * Pins the byte form of image blocks, acknowledgements and the handshake against hex written out
 * by hand. Headers and bodies are appended to a byte vector, as a sender would build a block, and
 * the result is turned into text so that a mismatch shows the differing bytes. Multi-byte numbers
 * are expected most significant byte first. Sizes are checked too, because the fixed overhead
 * constants must agree with what is really written.
 */
#include "JXSClientSDK/JXSClientWire/IbWire.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const auto byte : bytes) {
    // Two digits, a space and the terminator fill the four bytes exactly.
    char part[4];
    std::snprintf(part, sizeof part, "%02X ", byte);
    text += part;
  }
  if (!text.empty()) {
    text.pop_back();
  }
  return text;
}

// One golden header. The rectangle's corners are inclusive, so 0,0 to 15,15 is 16 by 16 pixels; at
// 32 bits that gives a raw length of 16 * 16 * 4 = 1024.
struct HeaderCase {
  const char* name;
  std::uint8_t bpp;
  std::uint8_t coding;
  std::uint32_t et;
  ImageBlockRect block;
  // The first two numbers are added to the block's corners: x 1 to 100 placed at 640 goes out as
  // 641 to 740. The third is the height that bottom-up rows are mirrored in.
  ImageBlockPlacement placement;
  // Mirrors the rows before the offset is added. Rows 0 to 15 in a height of 768 become 752 to
  // 767, and with a y offset of 100 they become 852 to 867.
  bool bottom_up;
  const char* expected;
};

// Found by googletest through argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

// magic | bpp coding reserved | et | x1 y1 x2 y2 | rawlen | check | rawlen
const HeaderCase kHeaderCases[] = {
    {"SixteenSquareJpeg",
     32,
     4,
     0,
     {0, 0, 15, 15},
     {0, 0, 768},
     false,
     "51 5A 45 4C 4D 49 42 20 04 00 00 00 00 00 00 00 00 00 00 0F 00 0F "
     "00 00 04 00 00 00 04 1E 00 00 04 00"},
    {"BottomUpRowsMirrored",
     32,
     4,
     0,
     {0, 0, 15, 15},
     {0, 0, 768},
     true,
     "51 5A 45 4C 4D 49 42 20 04 00 00 00 00 00 00 00 02 F0 00 0F 02 FF "
     "00 00 04 00 00 00 09 FE 00 00 04 00"},
    {"BottomUpWithPlacement",
     32,
     7,
     0,
     {0, 0, 15, 15},
     {0, 100, 768},
     true,
     "51 5A 45 4C 4D 49 42 20 07 00 00 00 00 00 00 00 03 54 00 0F 03 63 "
     "00 00 04 00 00 00 0A C6 00 00 04 00"},
    {"PlacedLzoStripWithEt",
     16,
     2,
     0x01020304,
     {1, 2, 100, 50},
     {640, 364, 720},
     false,
     "51 5A 45 4C 4D 49 42 10 02 00 01 02 03 04 02 81 01 6E 02 E4 01 9E "
     "00 00 26 48 00 00 2E B9 00 00 26 48"},
    {"CoordinatesKeepLow16BitsCheckKeepsAll",
     32,
     2,
     0,
     {0, 0, 9, 0},
     {65530, 0, 1},
     false,
     "51 5A 45 4C 4D 49 42 20 02 00 00 00 00 00 FF FA 00 00 00 03 00 00 "
     "00 00 00 28 00 02 00 25 00 00 00 28"},
    {"TwentyFourBitRawLength",
     24,
     2,
     0,
     {0, 0, 2, 0},
     {0, 0, 1},
     false,
     "51 5A 45 4C 4D 49 42 18 02 00 00 00 00 00 00 00 00 00 00 02 00 00 "
     "00 00 00 09 00 00 00 0B 00 00 00 09"},
};

class ImageBlockHeaderGolden : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageBlockHeaderGolden, SerializesFieldByField) {
  const HeaderCase& c = GetParam();
  const auto header =
      ImageBlockHeader::ForBlock(c.bpp, c.coding, c.et, c.block, c.placement, c.bottom_up);
  std::vector<std::uint8_t> out;
  header.AppendTo(out);
  ASSERT_EQ(out.size(), ImageBlockHeader::kSize);
  EXPECT_EQ(Hex(out), c.expected);
}

// Uses the case name as the test name, so names in the table must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ImageBlockHeaderGolden, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The check is the raw length plus the four placed coordinates: 1024 + 0 + 0 + 15 + 15 = 1054. The
// sum uses full values even where the coordinates are cut to 16 bits: in the table, 40 + 65530 +
// 65539 gives 131109, or 0x00020025.
TEST(ImageBlockHeaderTest, SixteenSquareCarriesRawLengthTwiceAndCheck1054) {
  const auto header =
      ImageBlockHeader::ForBlock(32, 4, 0, {0, 0, 15, 15}, {0, 0, 768}, /*bottom_up=*/false);
  EXPECT_EQ(header.rawlen, 1024u);
  EXPECT_EQ(header.check, 1054u);
}

TEST(ImageBlockBodyTest, SerializesFieldByFieldAroundTheData) {
  std::vector<std::uint8_t> out = {0xEE};  // appended after what the buffer holds
  const std::uint8_t data[] = {0xAA, 0xBB, 0xCC};
  ImageBlockBody{0x01020304, 0x80, 2, 3}.AppendTo(out, data);
  ASSERT_EQ(out.size(), 1 + ImageBlockBody::kOverhead + sizeof data);
  EXPECT_EQ(Hex(out),
            "EE "
            "00 00 00 03 56 53 4D 4B 01 32 41 9A "  // enclen, "VSMK", 0x0132419A
            "AA BB CC "                             // data
            "01 02 03 04 80 00 02 00 03 "           // sn, position, fsn, ftot
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "49 42 54 41 49 4C");  // "IBTAIL"
}

// An empty payload leaves just the fixed parts, 34 bytes of header and 54 of body. The constant is
// compared with the same number, so a field added to either part shows up here.
TEST(ImageBlockBodyTest, WholeBlockIs88BytesPlusData) {
  std::vector<std::uint8_t> out;
  ImageBlockHeader::ForBlock(32, 2, 0, {0, 0, 0, 0}, {0, 0, 1}, false).AppendTo(out);
  ImageBlockBody{1, 1, 1, 1}.AppendTo(out, {});
  EXPECT_EQ(out.size(), 88u);
  EXPECT_EQ(ImageBlockBody::kBlockOverhead, 88u);
}

TEST(IbAckTest, SerializesBigEndianAfterPrefixAndCode) {
  // The sequence follows the eight bytes of prefix and code. FromPayload takes the four sequence
  // bytes alone, and a set top bit must survive as an unsigned value.
  EXPECT_EQ(Hex(IbAck{0x0A0B0C0D}.Serialize()), "6A 78 70 69 62 00 00 10 0A 0B 0C 0D");
  const std::uint8_t payload[] = {0xFF, 0x00, 0x00, 0x01};
  EXPECT_EQ(IbAck::FromPayload(payload).sequence, 0xFF000001u);
}

// The handshake has the same bytes as an acknowledgement of sequence 0, so the match has to cover
// all twelve: a sequence of 1 is already something else. A longer buffer is refused as well, even
// though it begins with the right bytes.
TEST(IbHandshakeTest, OnlyTheExactTwelveBytesMatch) {
  EXPECT_EQ(Hex(IbHandshake::Bytes()), "6A 78 70 69 62 00 00 10 00 00 00 00");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool matches;
  };
  const auto exact = IbHandshake::Bytes();
  std::vector<std::uint8_t> good(exact.begin(), exact.end());
  auto short_by_one = good;
  short_by_one.pop_back();
  auto sequence_not_zero = good;
  sequence_not_zero[11] = 1;
  auto other_code = good;
  other_code[7] = 0x11;
  auto control_prefix = good;
  control_prefix[5] = 'c';
  auto one_more = good;
  one_more.push_back(0);
  const Case cases[] = {
      {"exact", good, true},
      {"short", short_by_one, false},
      {"sequence", sequence_not_zero, false},
      {"code", other_code, false},
      {"prefix", control_prefix, false},
      {"long", one_more, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IbHandshake::Matches(c.bytes), c.matches) << c.name;
  }
}

}  // namespace
