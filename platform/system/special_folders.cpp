/*
 * Works out the program's folders from the environment, with fallbacks, and creates folders on
 * request. The three XDG lookups share one helper that falls back to a path below HomeFolder().
 * Paths are worked out anew at each call.
 */
#include "platform/system/special_folders.h"

#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/system/atomic_file.h"

namespace velmora::platform {
namespace {

// An XDG variable counts only with an absolute path.
std::string XdgFolder(const char* variable, std::string_view fallback_below_home) {
  const char* value = ::getenv(variable);
  if (value && value[0] == '/')
    return value;
  return HomeFolder() + "/" + std::string(fallback_below_home);
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = ::getenv("HOME"); home && home[0] == '/')
    return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    return pw->pw_dir;
  return "/";
}

std::string LocalAppDataFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string ConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string CacheFolder() {
  return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string ProgramConfigFolder() {
  const std::string folder = ConfigFolder() + "/Velmora3";
  CreateFolders(folder, 0700);
  return folder;
}

std::string RuntimeFolder() {
  if (const char* value = ::getenv("XDG_RUNTIME_DIR"); value && value[0] == '/')
    return value;
  // For user id 1000 this is /tmp/velmora3-1000. The result of mkdir is not needed, since the
  // check below judges whatever is there. It uses lstat so that a symbolic link fails S_ISDIR
  // instead of being followed.
  const std::string folder = "/tmp/velmora3-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  struct stat st;
  // Someone else's folder, or one others may write to, is no place for our locks.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return "";
  return folder;
}

std::string ProgramExecutablePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int CreateFolders(const std::string& path, unsigned mode) {
  if (path.empty())
    return -EINVAL;
  if (FolderExists(path))
    return 0;
  // Parents are made first, with the same mode: for /a/b/c with only /a present, /a/b and then
  // /a/b/c. The comparisons end the recursion at the top of a path.
  const std::string parent = ParentFolder(path);
  if (parent != path && parent != "." && parent != "/") {
    if (const int rc = CreateFolders(parent, mode); rc != 0)
      return rc;
  }
  // EEXIST may mean that another process has just made the folder or that a file has the name; the
  // last check tells them apart.
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
    return -errno;
  return FolderExists(path) ? 0 : -ENOTDIR;
}

}  // namespace velmora::platform
