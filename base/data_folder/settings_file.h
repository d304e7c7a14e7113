// The settings file, jxs.ini in the data folder (a copy of the program folder's on first start):
// the main window reads and writes it, the common dialog reads its layout size and login code.
#pragma once

namespace velmora::base {

inline constexpr const char* kSettingsFileName = "jxs.ini";
// The section of every option.
inline constexpr const char* kSettingsSection = "JXS";
// The BuiltInLoginCode sent to a receiver that needs no code, when jxs.ini names none.
inline constexpr const char* kDefaultBuiltInLoginCode = "3172";

}  // namespace velmora::base
