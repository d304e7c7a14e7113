// A folder that only its owner may use, held open by descriptor. The folder itself must be a real
// folder (a symbolic link in its place is refused) that belongs to this user; it is narrowed to
// 0700 through the descriptor, and files in it are reached relative to the descriptor, so nothing
// swapped in under the path after the check is ever written through.
#pragma once

#include <string>

namespace velmora::platform {

class PrivateFolder {
 public:
  enum class Create { kNo, kYes };

  // Opens `path`; with Create::kYes the folder (0700) and its missing parents (0700) are made
  // first. Parents may be links: only the last part of the path is checked.
  PrivateFolder(const std::string& path, Create create);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // 0 when the folder is open, else -errno: -ELOOP for a symbolic link, -ENOTDIR for a file,
  // -EPERM for a folder of another user, -ENOENT when it is missing and not to be made.
  int status() const { return status_; }
  bool ok() const { return status_ == 0; }
  // The folder's descriptor, for openat and its kin; -1 unless ok().
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int status_ = 0;
};

}  // namespace velmora::platform
