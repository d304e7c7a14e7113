#include "platform/system/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system/special_folders.h"

namespace velmora::platform {

InstanceLock::InstanceLock(const std::string& name, const std::string& folder) {
  const std::string dir = folder.empty() ? RuntimeFolder() : folder;
  if (dir.empty() || name.empty() || name.find('/') != std::string::npos)
    return;
  const std::string path = dir + "/" + name + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0)
    return;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    result_ = errno == EWOULDBLOCK ? Result::kAlreadyExists : Result::kError;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  result_ = Result::kCreated;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace velmora::platform
