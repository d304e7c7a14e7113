// Conversions between the program's UTF-8 text and the UTF-16LE bytes some files use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/utf.h"

namespace velmora::platform {

// UTF-16LE bytes (no byte-order mark) to UTF-8. Unpaired surrogates become U+FFFD; an odd last
// byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 to UTF-16LE bytes (no byte-order mark). Malformed sequences become U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text);

}  // namespace velmora::platform
