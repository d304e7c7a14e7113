/*
 * Walks the text one decoded code point at a time and copies, doubles or hex-escapes the bytes it
 * came from.
 */
#include "platform/core/terminal_text.h"

#include <cstdio>

#include "platform/core/utf.h"

namespace velmora::platform {
namespace {

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void AppendEscapedBytes(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    char escaped[5];
    // The cast keeps bytes from 0x80 up from being sign-extended, which would print FFFFFF9B for
    // 0x9B.
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
    out += escaped;
  }
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    char32_t c = 0;
    if (!DecodeUtf8(text, i, c)) {
      AppendEscapedBytes(out, text.substr(start, 1));
      i = start + 1;
    } else if (IsControl(c)) {
      // U+009B is stored as C2 9B and comes out as \xC2\x9B.
      AppendEscapedBytes(out, text.substr(start, i - start));
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += text.substr(start, i - start);
    }
  }
  return out;
}

}  // namespace velmora::platform
