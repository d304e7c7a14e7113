// The folders the program keeps its files in, from the XDG base-directory variables.
#pragma once

#include "platform/core/program_folder.h"  // ProgramFolder()

#include <string>

namespace velmora::platform {

// The user's home folder ($HOME, else the password database).
std::string HomeFolder();
// Local application data: $XDG_DATA_HOME, default ~/.local/share.
std::string LocalAppDataFolder();
// $XDG_CONFIG_HOME, default ~/.config.
std::string ConfigFolder();
// $XDG_CACHE_HOME, default ~/.cache.
std::string CacheFolder();
// ConfigFolder()/Velmora3, created (0700) when missing.
std::string ProgramConfigFolder();
// $XDG_RUNTIME_DIR; without it a private folder /tmp/velmora3-<uid> (0700, ours) is used.
// Empty when no safe folder can be had.
std::string RuntimeFolder();
// The full path of the running program, from /proc/self/exe; "" when it cannot be read.
std::string ProgramExecutablePath();
// The current directory, "" when it cannot be read.
std::string CurrentDirectory();

bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// Creates a folder and its missing parents. Returns 0 or -errno; an existing folder is fine.
int CreateFolders(const std::string& path, unsigned mode = 0755);

}  // namespace velmora::platform
