/*
 * Checks the strict UTF-8 and UTF-16 conversions, which refuse malformed input, and the lenient
 * walking functions, which replace or count it instead.
 */
#include "platform/core/utf.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(Utf16, RoundTripsEveryEncodingLength) {
  const std::string text = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // A ä € 😀
  const auto utf16 = Utf8ToUtf16(text);
  ASSERT_TRUE(utf16);
  // The emoji is U+1F600: minus 0x10000 that leaves 0xF600, whose upper ten bits give 0xD83D and
  // lower ten 0xDE00.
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
  // A low surrogate alone, a high one at the end, and a high one followed by a letter.
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{0xDC00}));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{0xD83D}));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{0xD83D, u'a'}));
}

TEST(Utf8Walk, CountTruncatePopAndReplacement) {
  const std::string text = "a\xC3\xA4\xF0\x9F\x98\x80";  // a ä 😀
  EXPECT_EQ(CountCodePoints(text), 3u);
  // Lengths are in code points: two of them keep three bytes here.
  EXPECT_EQ(TruncateCodePoints(text, 2), "a\xC3\xA4");
  EXPECT_EQ(TruncateCodePoints(text, 9), text);
  std::string popped = text;
  ASSERT_TRUE(PopCodePoint(popped));
  EXPECT_EQ(popped, "a\xC3\xA4");
  std::string empty;
  EXPECT_FALSE(PopCodePoint(empty));
  // Each malformed byte counts once and never swallows the following character.
  EXPECT_EQ(CountCodePoints("\xC3"
                            "b"),
            2u);
  size_t i = 0;
  EXPECT_EQ(DecodeUtf8OrReplacement("\xE2\x82", i), kReplacementCharacter);
  // The index moves one byte, although both bytes begin a valid sequence.
  EXPECT_EQ(i, 1u);
  std::string out;
  // Values that UTF-8 cannot carry are appended as U+FFFD.
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velmora::platform
