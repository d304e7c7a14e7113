// Strict conversions between UTF-8 (the program's text) and UTF-16 (where a byte format needs it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::i18n {

// nullopt for malformed input: bad or truncated sequences, overlong forms, surrogate code points
// in UTF-8, unpaired surrogates in UTF-16, values above U+10FFFF.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

}  // namespace velmora::i18n
