/*
 * Converts between UTF-8, UTF-16 and single code points. DecodeUtf8 holds the validity rules for
 * UTF-8: the strict conversion stops at its first refusal, while counting and truncating go
 * through DecodeUtf8OrReplacement and carry on one byte later.
 */
#include "platform/core/utf.h"

#include <cstdint>

namespace velmora::platform {
namespace {

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// The caller keeps i below text.size(), because the lead byte is read before any length check.
// Both i and out are written only on success.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& out) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    ++i;
    return true;
  }
  size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  if (i + length > text.size())
    return false;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80)
      return false;
    value = (value << 6) | (next & 0x3F);
  }
  // Indexed by sequence length, this is the smallest value that needs that many bytes. C0 80
  // decodes to 0, below the 0x80 for length 2, and is refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || IsSurrogate(value))
    return false;
  out = value;
  i += length;
  return true;
}

char32_t DecodeUtf8OrReplacement(std::string_view text, size_t& i) {
  char32_t c = 0;
  if (DecodeUtf8(text, i, c))
    return c;
  // DecodeUtf8 left i in place, so this step is what keeps callers' loops moving over bad input.
  ++i;
  return kReplacementCharacter;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp))
    cp = kReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    if (!DecodeUtf8(utf8, i, cp))
      return std::nullopt;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // U+1F600 becomes 0xF600 here; its upper ten bits 0x3D give 0xD83D and its lower ten bits
      // 0x200 give 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (IsLowSurrogate(cp))
      return std::nullopt;
    if (IsHighSurrogate(cp)) {
      if (i + 1 >= utf16.size() || !IsLowSurrogate(utf16[i + 1]))
        return std::nullopt;
      // The reverse of the split in Utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

size_t CountCodePoints(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count)
    DecodeUtf8OrReplacement(text, i);
  return count;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view TruncateCodePoints(std::string_view text, size_t max_code_points) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < max_code_points; ++count)
    DecodeUtf8OrReplacement(text, i);
  return text.substr(0, i);
}

bool PopCodePoint(std::string& text) {
  if (text.empty())
    return false;
  size_t n = 1;
  // Steps back over continuation bytes to the lead byte: for E2 82 AC at the end, n reaches 3. A
  // text of continuation bytes alone is erased whole.
  while (n < text.size() && (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80)
    ++n;
  text.erase(text.size() - n);
  return true;
}

}  // namespace velmora::platform
