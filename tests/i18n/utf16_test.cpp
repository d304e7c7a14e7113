/*
 * Converts sample strings between UTF-8 and UTF-16 and checks that sound text survives the round
 * trip while malformed input yields a false result.
 */
#include "i18n/utf16.h"

#include <gtest/gtest.h>

namespace velmora::i18n {
namespace {

TEST(Utf16, RoundTripsEveryEncodingLength) {
  const std::string text = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // A ä € 😀
  const auto utf16 = Utf8ToUtf16(text);
  ASSERT_TRUE(utf16);
  // U+1F600 needs two units: less 0x10000 it is 0xF600, whose upper ten bits (0x3D) give 0xD83D
  // and lower ten (0x200) 0xDE00.
  EXPECT_EQ(*utf16, (std::u16string{u'A', u'\u00E4', u'\u20AC', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(*utf16), text);
}

TEST(Utf16, MalformedInputIsRefused) {
  const char* bad_utf8[] = {
      "\x80",              // stray continuation byte
      "\xC3",              // truncated
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // surrogate code point
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80\x80",
  };
  for (const char* s : bad_utf8) {
    EXPECT_FALSE(Utf8ToUtf16(s)) << testing::PrintToString(s);
  }
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{0xDC00}));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{0xD83D}));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{0xD83D, u'a'}));
}

}  // namespace
}  // namespace velmora::i18n
