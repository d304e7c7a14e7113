/*
 * Checks fixed-order integer access and hex text against literal expected bytes, so the results do
 * not depend on the byte order of the machine. A table drives the writers and readers through one
 * common signature, while the append and hex functions are checked by direct calls.
 */
#include "platform/core/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace velmora::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Each writer puts its value at offset 1 of a zeroed buffer; the matching reader gets it back.
TEST(ByteOrder, WritersPlaceBytesInTheStatedOrderAndReadersAgree) {
  struct Case {
    const char* name;
    // The 16-bit functions are wrapped to fit these 32-bit signatures. Lambdas without captures
    // convert to plain function pointers.
    void (*put)(std::span<uint8_t>, size_t, uint32_t);
    uint32_t (*get)(const uint8_t*);
    uint32_t value;
    Bytes expected;
  };
  // The values have their top bit set, so a reader that widened a signed type would return a
  // different number.
  const Case cases[] = {
      {"BE16",
       [](std::span<uint8_t> o, size_t a, uint32_t v) { PutBE16(o, a, uint16_t(v)); },
       [](const uint8_t* i) -> uint32_t { return GetBE16(i); },
       0xA1B2,
       {0, 0xA1, 0xB2, 0, 0, 0}},
      {"LE16",
       [](std::span<uint8_t> o, size_t a, uint32_t v) { PutLE16(o, a, uint16_t(v)); },
       [](const uint8_t* i) -> uint32_t { return GetLE16(i); },
       0xA1B2,
       {0, 0xB2, 0xA1, 0, 0, 0}},
      {"BE32",
       [](std::span<uint8_t> o, size_t a, uint32_t v) { PutBE32(o, a, v); },
       [](const uint8_t* i) { return GetBE32(i); },
       0xF1E2D3C4,
       {0, 0xF1, 0xE2, 0xD3, 0xC4, 0}},
      {"LE32",
       [](std::span<uint8_t> o, size_t a, uint32_t v) { PutLE32(o, a, v); },
       [](const uint8_t* i) { return GetLE32(i); },
       0xF1E2D3C4,
       {0, 0xC4, 0xD3, 0xE2, 0xF1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zeros around the value must survive, which shows that a writer touches just its own
    // bytes.
    Bytes buffer(6, 0);
    c.put(buffer, 1, c.value);
    EXPECT_EQ(buffer, c.expected);
    EXPECT_EQ(c.get(&buffer[1]), c.value);
  }
}

TEST(ByteOrder, AppendGrowsTheBufferBigEndian) {
  // The 7 must stay in front: appending does not overwrite.
  Bytes out = {7};
  AppendBE16(out, 0x0102);
  AppendBE32(out, 0x80000001);
  EXPECT_EQ(out, (Bytes{7, 0x01, 0x02, 0x80, 0x00, 0x00, 0x01}));
}

TEST(HexText, TwoDigitsPerByteInEitherCase) {
  const std::array<uint8_t, 4> bytes = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(HexText(bytes), "000FA0FF");
  EXPECT_EQ(HexText(bytes, HexCase::kLower), "000fa0ff");
  EXPECT_EQ(HexText({}), "");
  std::string escaped = "%";
  AppendHexByte(escaped, 0x7F);
  EXPECT_EQ(escaped, "%7F");
}

}  // namespace
}  // namespace velmora::platform
