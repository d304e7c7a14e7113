// Replacing a whole file so that readers see either the old or the new content, never a mix.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::platform {

// Writes `content` to a temporary file beside `path`, syncs it, renames it over `path` and syncs
// the folder. The old file stays untouched when any step fails. Returns 0 or -errno.
int ReplaceFileAtomically(const std::string& path, std::string_view content, mode_t mode = 0644);

// Creates `path` with `content` unless it exists: writes a temporary file beside it, syncs it and
// links it into place, so the file appears whole or not at all and an existing file (another
// writer's, maybe) is never replaced. Returns 0 once the file is in place, -EEXIST when `path`
// was already there (left untouched), or another -errno (nothing created).
int CreateFileExclusively(const std::string& path, std::string_view content, mode_t mode = 0600);

// The largest file ReadWholeFile reads: settings, profiles and keys are far smaller.
inline constexpr size_t kMaxWholeFileBytes = 4 * 1024 * 1024;

// Reads a whole regular file without ever blocking on the open. Returns 0, -ENOENT when it does
// not exist, -EINVAL when the path (or the link it follows) is a FIFO, a device or a socket,
// -EISDIR for a folder, -EFBIG beyond kMaxWholeFileBytes, or another -errno. On an error
// `content` is left empty.
int ReadWholeFile(const std::string& path, std::string* content);

// ReplaceFileAtomically for the file `name` in the folder open as `folder_fd` (a PrivateFolder):
// the temporary file and the rename stay inside that folder whatever its path now names.
int ReplaceFileAtomicallyAt(int folder_fd, const std::string& name, std::string_view content,
                            mode_t mode = 0600);

// Reads the regular file `name` in the folder open as `folder_fd` whole, as ReadWholeFile does
// (a symbolic link is refused), and empties it through the same descriptor, so what it held is
// read once; a file that replaced it meanwhile is left as it is. Returns 0 or -errno.
int TakeWholeFileAt(int folder_fd, const std::string& name, std::string* content);

// An exclusive advisory lock on a folder, held for the lifetime of the object. Writers that
// read, change and replace a file in that folder take it so that no update is lost, whether the
// other writer is a thread of this process or another process (flock locks each open separately).
class FolderWriteLock {
 public:
  explicit FolderWriteLock(const std::string& folder);
  ~FolderWriteLock();
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;
  // 0 when the lock is held, else -errno.
  int status() const { return status_; }

 private:
  int fd_ = -1;
  int status_ = 0;
};

// The folder part of a path ("." when it has none).
std::string ParentFolder(const std::string& path);

}  // namespace velmora::platform
