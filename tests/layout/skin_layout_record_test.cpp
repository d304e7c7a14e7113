/*
 * Pins the byte form of a dialog layout record: little-endian integers at fixed offsets and UTF-16
 * text in zero-terminated fields of fixed width. The table records go through encode and decode
 * and must come back equal. A hand-made record is then read byte by byte, because a round trip
 * alone would also pass if both directions shared a wrong offset. The last test covers what is
 * refused on either side.
 */
#include "dialogs/layout/skin_layout_record.h"

#include <gtest/gtest.h>

#include "dialogs/layout/layout_tables.h"

using velmora::dialogs::AllSkinLayoutTables;
using velmora::dialogs::DecodeSkinLayoutRecord;
using velmora::dialogs::EncodeSkinLayoutRecord;
using velmora::dialogs::SkinLayoutRecord;
using velmora::dialogs::SkinLayoutRecordBytes;
namespace skin_layout_bytes = velmora::dialogs::skin_layout_bytes;

namespace {

namespace bytes = skin_layout_bytes;

TEST(SkinLayoutRecordBytes, EveryTableRecordRoundTrips) {
  for (const auto& [label, table] : AllSkinLayoutTables()) {
    for (const auto& record : table) {
      const auto encoded = EncodeSkinLayoutRecord(record);
      // ASSERT rather than EXPECT, because the result is dereferenced next and is empty when
      // encoding fails.
      ASSERT_TRUE(encoded) << label << " " << record.m_szName;
      const auto decoded = DecodeSkinLayoutRecord(*encoded);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(*decoded, record);
    }
  }
}

TEST(SkinLayoutRecordBytes, FieldsSitAtTheirOffsetsLittleEndianUtf16) {
  SkinLayoutRecord r;
  r.m_nCtrlID = 10033;
  // The second letter is C3 84 in UTF-8 but the single unit 00C4 in UTF-16, so a plain byte copy
  // would show up at name offset 2.
  r.m_szName = "AÄ";
  r.m_szClass = "CQZImage";
  r.m_nX = -2;
  r.m_nY = 59;
  r.m_nWidth = 25;
  r.m_nHeight = 27;
  r.m_nBitmapID = 5077;
  r.m_nFrameCount = 3;
  r.m_szCaption = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
  r.m_nTooltipID = 65343;
  r.m_bVisible = 1;
  const auto b = EncodeSkinLayoutRecord(r);
  ASSERT_TRUE(b);
  const auto u32 = [&](std::size_t o) {
    return static_cast<uint32_t>((*b)[o] | (*b)[o + 1] << 8 | (*b)[o + 2] << 16 |
                                 (*b)[o + 3] << 24);
  };
  EXPECT_EQ(u32(0), 10033u);
  EXPECT_EQ((*b)[bytes::kNameOffset], 'A');
  EXPECT_EQ((*b)[bytes::kNameOffset + 1], 0);
  EXPECT_EQ((*b)[bytes::kNameOffset + 2], 0xC4);  // U+00C4
  EXPECT_EQ((*b)[bytes::kNameOffset + 3], 0x00);
  EXPECT_EQ((*b)[bytes::kClassOffset], 'C');
  // -2 in 32-bit two's complement is 2^32 - 2.
  EXPECT_EQ(u32(bytes::kXOffset), 0xFFFFFFFEu);
  EXPECT_EQ(u32(bytes::kYOffset), 59u);
  EXPECT_EQ(u32(bytes::kWidthOffset), 25u);
  EXPECT_EQ(u32(bytes::kHeightOffset), 27u);
  EXPECT_EQ(u32(bytes::kBitmapOffset), 5077u);
  EXPECT_EQ(u32(bytes::kFramesOffset), 3u);
  // The low byte comes first, so D83D is stored as 3D D8 and DE00 as 00 DE; the high bytes sit at
  // 1 and 3.
  EXPECT_EQ((*b)[bytes::kCaptionOffset + 1], 0xD8);  // high surrogate D83D
  EXPECT_EQ((*b)[bytes::kCaptionOffset + 3], 0xDE);  // low surrogate DE00
  EXPECT_EQ(u32(bytes::kTooltipOffset), 65343u);
  EXPECT_EQ(u32(bytes::kVisibleOffset), 1u);
  for (std::size_t o = bytes::kReservedOffset; o < bytes::kBitmapOffset; ++o) {
    ASSERT_EQ((*b)[o], 0) << o;
  }
  EXPECT_EQ(DecodeSkinLayoutRecord(*b), r);
}

TEST(SkinLayoutRecordBytes, TextLimitsAndMalformedInputAreRefused) {
  SkinLayoutRecord r;
  r.m_szName = std::string(127, 'n');
  r.m_szCaption = std::string(511, 'c');
  ASSERT_TRUE(EncodeSkinLayoutRecord(r));  // exactly fits with the terminator
  // 128 units leave no room for the terminator, and the text must be refused, not cut.
  r.m_szName += 'n';
  EXPECT_FALSE(EncodeSkinLayoutRecord(r));
  // The name is made valid again so that the caption alone can cause the next refusal.
  r.m_szName = "ok";
  r.m_szCaption += 'c';
  EXPECT_FALSE(EncodeSkinLayoutRecord(r));
  r.m_szCaption = "\xC3";  // truncated UTF-8
  EXPECT_FALSE(EncodeSkinLayoutRecord(r));

  r.m_szCaption = "fine";
  auto good = *EncodeSkinLayoutRecord(r);
  EXPECT_FALSE(DecodeSkinLayoutRecord(std::span(good).first(bytes::kRecordSize - 1)));

  auto unterminated = good;
  // A low byte of 'x' makes each unit non-zero, which leaves the field without a terminator.
  for (std::size_t k = 0; k < bytes::kNameUnits; ++k) {
    unterminated[bytes::kNameOffset + 2 * k] = 'x';
  }
  EXPECT_FALSE(DecodeSkinLayoutRecord(unterminated));

  auto lone_surrogate = good;
  // Bytes 00 DC form DC00, a low surrogate with no high one before it.
  lone_surrogate[bytes::kCaptionOffset] = 0x00;
  lone_surrogate[bytes::kCaptionOffset + 1] = 0xDC;
  EXPECT_FALSE(DecodeSkinLayoutRecord(lone_surrogate));
}

}  // namespace
