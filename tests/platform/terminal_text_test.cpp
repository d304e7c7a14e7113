#include "platform/core/terminal_text.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(EscapeForTerminal, ControlsAndBrokenBytesAreEscapedTextIsKept) {
  using namespace std::string_literals;
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Room 4 \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
       "Room 4 \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},  // retitles the terminal
      {"\x1B[2J\r\n\t", "\\x1B[2J\\x0D\\x0A\\x09"},
      {"a\0b"s, "a\\x00b"},
      {"del\x7F", "del\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},  // C1 CSI written as UTF-8
      {"\x9B"
       "31m",
       "\\x9B31m"},                      // a lone C1 byte, not UTF-8
      {"\xC3", "\\xC3"},                 // truncated sequence
      {"\xC0\xAF", "\\xC0\\xAF"},        // overlong form
      {"back\\slash", "back\\\\slash"},  // so an escape cannot be forged
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeForTerminal(c.in), c.out) << ::testing::PrintToString(c.in);
}

}  // namespace
}  // namespace velmora::platform
