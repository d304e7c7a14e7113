/*
 * Finds the folder for the program's data and can put a first copy of a file there. The copy
 * appears under its final name complete or not at all, and a file already there is never replaced.
 */
#include "app/settings/data_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/atomic_file.h"

namespace velmora::app {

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
  if (platform::ReadWholeFile(from, &content) != 0)
    return false;
  // The temporary file sits beside the target because a hard link cannot cross file systems.
  std::string temp = to + ".new-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
      ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  // link fails with EEXIST instead of overwriting, and that counts as success: the target exists,
  // whoever made it. The temporary name goes in either case.
  const bool linked = written && (::link(temp.c_str(), to.c_str()) == 0 || errno == EEXIST);
  ::unlink(temp.c_str());
  return linked;
}

}  // namespace velmora::app
