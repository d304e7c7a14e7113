// Small UTF-8 helpers for text that is edited code point by code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::platform {

void AppendUtf8(std::string& out, char32_t cp);
size_t CountCodePoints(std::string_view s);
// Removes the last code point; false when `s` was empty.
bool PopCodePoint(std::string& s);

}  // namespace velmora::platform
