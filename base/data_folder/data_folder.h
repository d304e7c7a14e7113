// Where the program keeps jxs.ini and profile.ini: the installer records the program folder as
// Install_Path; when the program runs from exactly that folder, its data lives in the user's
// local application data (folder Velmora3), otherwise in the current directory.
#pragma once

#include <cstddef>
#include <string>

#include "platform/system/registry.h"

namespace velmora::base {

inline constexpr const char* kSoftwareKey = "HKEY_CURRENT_USER\\Software\\Velmora3";
inline constexpr const char* kInstallPathValue = "Install_Path";
inline constexpr const char* kProgramFolderName = "Velmora3";
// Install_Path is read into a buffer of 63 characters and the terminator, for the settings and
// the profiles alike.
inline constexpr size_t kInstallPathBufferChars = 64;

// Install_Path read with a buffer of `buffer_chars` (terminator included); a missing key or
// value, a longer value or an unreadable store give "".
std::string ReadInstallPath(const platform::Registry& registry, size_t buffer_chars);

// The data folder: local_app_data/Velmora3 when install_path is not empty and equals the current
// directory exactly (letter case included), else the current directory.
std::string ChooseDataFolder(const std::string& install_path, const std::string& current_directory,
                             const std::string& local_app_data);

// Copies `from` to `to` unless `to` exists; the copy appears whole or not at all.
bool CopyFileWithoutOverwrite(const std::string& from, const std::string& to);

}  // namespace velmora::base
