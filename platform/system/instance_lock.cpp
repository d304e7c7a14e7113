#include "platform/system/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system/private_folder.h"
#include "platform/system/special_folders.h"

namespace velmora::platform {
namespace {

constexpr const char* kFallbackFolderName = "velmora3";

}  // namespace

InstanceLock::InstanceLock(const std::string& name, const std::string& folder) {
  if (name.empty() || name.find('/') != std::string::npos)
    return;
  const std::string file = name + ".lock";
  if (!folder.empty()) {
    TryFolder(AT_FDCWD, folder + "/" + file);
    return;
  }
  const std::string runtime = RuntimeFolder();
  if (!runtime.empty())
    TryFolder(AT_FDCWD, runtime + "/" + file);
  if (result_ != Result::kError)
    return;
  // The runtime folder cannot hold the lock (a link or a folder in the lock file's place, the
  // folder missing or read-only): a private folder of the user's own takes it, so that copies
  // started in the same state still find each other instead of each running.
  const PrivateFolder fallback(CacheFolder() + "/" + kFallbackFolderName,
                               PrivateFolder::Create::kYes);
  if (fallback.ok())
    TryFolder(fallback.fd(), file);
}

void InstanceLock::TryFolder(int folder_fd, const std::string& path) {
  fd_ = ::openat(folder_fd, path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
