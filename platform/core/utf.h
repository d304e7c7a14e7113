// The one place that converts between UTF-8 (the program's text) and UTF-16 (where a byte format
// or an outside interface needs it), and walks UTF-8 text code point by code point.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at text[i] and advances i past it. Returns false, leaving i, for a bad or
// truncated sequence, an overlong form, a surrogate code point or a value above U+10FFFF.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& out);
// Like DecodeUtf8, but a malformed sequence gives U+FFFD and advances one byte.
char32_t DecodeUtf8OrReplacement(std::string_view text, size_t& i);
// Appends a code point; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);

// Strict conversions: nullopt for malformed input (see DecodeUtf8; unpaired surrogates in UTF-16).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

// Number of code points; each malformed byte counts as one.
size_t CountCodePoints(std::string_view text);
// The first `max_code_points` code points, never cutting one in half.
std::string_view TruncateCodePoints(std::string_view text, size_t max_code_points);
// Removes the last code point; false when `text` was empty.
bool PopCodePoint(std::string& text);

}  // namespace velmora::platform
