#include "platform/system/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace velmora::platform {
namespace {

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return -errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return -errno;
  const int rc = ::fsync(fd) == 0 ? 0 : -errno;
  ::close(fd);
  return rc;
}

// Writes `content` with `mode` to a new file named `path` + `pattern` (its XXXXXX made unique)
// and syncs it; on failure nothing is left behind.
int WriteTemporaryBeside(const std::string& path, const char* pattern, std::string_view content,
                         mode_t mode, std::string* temp) {
  *temp = path + pattern;
  const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0)
    return -errno;
  int rc = WriteAll(fd, content);
  if (rc == 0 && ::fchmod(fd, mode) != 0)
    rc = -errno;
  if (rc == 0 && ::fsync(fd) != 0)
    rc = -errno;
  if (::close(fd) != 0 && rc == 0)
    rc = -errno;
  if (rc != 0)
    ::unlink(temp->c_str());
  return rc;
}

// Reads a whole regular file from an open descriptor (see ReadWholeFile for the limits).
int ReadOpenFile(int fd, std::string* content) {
  content->clear();
  struct stat info {};
  int rc = 0;
  if (::fstat(fd, &info) != 0)
    rc = -errno;
  else if (S_ISDIR(info.st_mode))
    rc = -EISDIR;
  else if (!S_ISREG(info.st_mode))
    rc = -EINVAL;
  else if (static_cast<uint64_t>(info.st_size) > kMaxWholeFileBytes)
    rc = -EFBIG;
  char buffer[8192];
  while (rc == 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      rc = -errno;
      break;
    }
    if (n == 0)
      break;
    // The size seen above may be stale (a file still growing, or one of /proc's that report 0).
    if (content->size() + static_cast<size_t>(n) > kMaxWholeFileBytes) {
      rc = -EFBIG;
      break;
    }
    content->append(buffer, static_cast<size_t>(n));
  }
  if (rc != 0)
    content->clear();
  return rc;
}

}  // namespace

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

int ReplaceFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  std::string temp;
  int rc = WriteTemporaryBeside(path, ".tmp-XXXXXX", content, mode, &temp);
  if (rc != 0)
    return rc;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    rc = -errno;
    ::unlink(temp.c_str());
    return rc;
  }
  return SyncFolder(ParentFolder(path));
}

int CreateFileExclusively(const std::string& path, std::string_view content, mode_t mode) {
  std::string temp;
  int rc = WriteTemporaryBeside(path, ".new-XXXXXX", content, mode, &temp);
  if (rc != 0)
    return rc;
  // link, unlike rename, fails when the name is taken.
  if (::link(temp.c_str(), path.c_str()) != 0)
    rc = -errno;
  ::unlink(temp.c_str());
  if (rc != 0)
    return rc;
  // The file is in place: a folder that cannot be synced does not undo that.
  SyncFolder(ParentFolder(path));
  return 0;
}

int ReadWholeFile(const std::string& path, std::string* content) {
  content->clear();
  // O_NONBLOCK: opening a FIFO or a device must not wait; only regular files are read anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return -errno;
  const int rc = ReadOpenFile(fd, content);
  ::close(fd);
  return rc;
}

int ReplaceFileAtomicallyAt(int folder_fd, const std::string& name, std::string_view content,
                            mode_t mode) {
  if (name.empty() || name.find('/') != std::string::npos)
    return -EINVAL;
  std::string temp;
  int fd = -1;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
    temp = name + suffix;
    fd = ::openat(folder_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0 && errno != EEXIST)
      return -errno;
  }
  if (fd < 0)
    return -EEXIST;
  int rc = WriteAll(fd, content);
  if (rc == 0 && ::fchmod(fd, mode) != 0)
    rc = -errno;
  if (rc == 0 && ::fsync(fd) != 0)
    rc = -errno;
  if (::close(fd) != 0 && rc == 0)
    rc = -errno;
  if (rc == 0 && ::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) != 0)
    rc = -errno;
  if (rc != 0) {
    ::unlinkat(folder_fd, temp.c_str(), 0);
    return rc;
  }
  return ::fsync(folder_fd) == 0 ? 0 : -errno;
}

int TakeWholeFileAt(int folder_fd, const std::string& name, std::string* content) {
  content->clear();
  const int fd =
      ::openat(folder_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return -errno;
  int rc = ReadOpenFile(fd, content);
  // Emptied through the descriptor it was read from: a block that a writer renamed into place
  // meanwhile is a new file and stays whole.
  if (rc == 0 && !content->empty() && ::ftruncate(fd, 0) != 0)
    rc = -errno;
  ::close(fd);
  if (rc != 0)
    content->clear();
  return rc;
}

FolderWriteLock::FolderWriteLock(const std::string& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    status_ = -errno;
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR)
      continue;
    status_ = -errno;
    break;
  }
}

FolderWriteLock::~FolderWriteLock() {
  if (fd_ >= 0)
    ::close(fd_);  // closing releases the lock
}

}  // namespace velmora::platform
