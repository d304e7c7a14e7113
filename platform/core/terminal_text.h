// Text that came from elsewhere (a receiver's name, a peer's message) made safe to print on a
// terminal, where a control character could move the cursor, retitle the window or worse.
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// Control characters (U+0000-U+001F, U+007F, U+0080-U+009F) and bytes that are not UTF-8 become
// \xNN (one per byte), a backslash becomes \\; every other character is kept as it is.
std::string EscapeForTerminal(std::string_view text);

}  // namespace velmora::platform
