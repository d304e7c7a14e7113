/*
 * Reads the recorded install path, picks the data folder by comparing it with the current
 * directory, and copies files without replacing existing ones.
 */
#include "base/data_folder/data_folder.h"

#include <errno.h>

#include "platform/system/atomic_file.h"

namespace velmora::base {

std::string ReadInstallPath(const platform::Registry& registry, size_t buffer_chars) {
  std::string value;
  if (registry.QueryString(kSoftwareKey, kInstallPathValue, buffer_chars, &value) !=
      platform::RegistryStatus::kOk)
    return "";
  return value;
}

std::string ChooseDataFolder(const std::string& install_path, const std::string& current_directory,
                             const std::string& local_app_data) {
  if (!install_path.empty() && install_path == current_directory)
    return local_app_data + "/" + kProgramFolderName;
  return current_directory;
}

bool CopyFileWithoutOverwrite(const std::string& from, const std::string& to) {
  std::string content;
  // The source is read first, so an unreadable one gives false even when the target exists.
  if (platform::ReadWholeFile(from, &content) != 0)
    return false;
  const int rc = platform::CreateFileExclusively(to, content, 0600);
  // An existing target counts as success, whatever it holds.
  return rc == 0 || rc == -EEXIST;
}

}  // namespace velmora::base
