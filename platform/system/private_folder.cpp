/*
 * Opens a folder first and then judges it by its descriptor, so the owner check and the narrowing
 * of the mode apply to the very folder that callers later use through fd(). A failed check closes
 * the descriptor again, which leaves fd_ at -1 whenever status_ is not 0.
 */
#include "platform/system/private_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"

namespace velmora::platform {

PrivateFolder::PrivateFolder(const std::string& path, Create create) {
  if (path.empty()) {
    status_ = -EINVAL;
    return;
  }
  if (create == Create::kYes) {
    const std::string parent = ParentFolder(path);
    if (parent != "/" && parent != ".") {
      if (const int rc = CreateFolders(parent, 0700); rc != 0) {
        status_ = rc;
        return;
      }
    }
    // An existing entry is accepted here whatever it is, since the open below refuses links and
    // files, and fstat then checks the owner.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      status_ = -errno;
      return;
    }
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    // A link in the folder's place reads as ELOOP, or as ENOTDIR when it names no folder.
    struct stat st {};
    status_ = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? -ELOOP : -errno;
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    status_ = -errno;
  } else if (st.st_uid != ::getuid()) {
    status_ = -EPERM;
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd_, 0700) != 0) {
    status_ = -errno;
  }
  if (status_ != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

PrivateFolder::~PrivateFolder() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace velmora::platform
