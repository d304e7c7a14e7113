// The small text pieces of a login: the user name sent to the receiver, its conversion to UTF-8,
// and the receiver's feature flags read from its record.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora::app {

// The name a login sends: $USER when set and not empty, else the password database's name for
// this user, else "".
std::string LoginUserName();
// The same with the environment and the password database given (tests).
std::string LoginUserName(const std::function<const char*(const char*)>& getenv,
                          const std::function<std::string()>& password_name);

// Text of the locale's character set to UTF-8. Text that already is valid UTF-8 (the program's
// own) is copied unchanged; anything else is read in the character set of the environment's
// locale. Returns 0 and leaves `out` alone when the text cannot be converted, else the length
// of the result plus one (the terminating zero of the original interface).
int AnsiToUtf8(std::string_view text, std::string* out);

// What the receiver's feature text says. Positions count from its first blank (from -1 when it
// has none); a position past the end of the text is not '1'.
struct DeviceFeatures {
  bool media_supported = false;  // character 2 after the blank
  bool split_allowed = false;    // character 7 after the blank
};
DeviceFeatures ReadDeviceFeatures(std::string_view feature_text);

}  // namespace velmora::app
