/*
 * Keeps a table from random URL paths to open files, so that whoever holds a URL reaches just the
 * file registered under it. Add draws the token, opens and checks the file, and enters it; Find
 * hands out shared ownership, and the removal methods drop only the table's share. The descriptor
 * therefore closes when the last holder lets go. One mutex guards the table, while the entries
 * themselves are immutable and are read without it.
 */
#include "platform/webling/file_registry.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/core/byte_order.h"

namespace velmora::platform::webling {
namespace {

constexpr size_t kTokenBytes = 16;
constexpr size_t kMaxExtensionLength = 8;

bool RandomToken(std::string& token) {
  uint8_t bytes[kTokenBytes];
  size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
  // goes on until all 16 are filled.
  while (filled < sizeof bytes) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  token = HexText(bytes, HexCase::kLower);
  return true;
}

// The lower-case extension of the file name when it is short and alphanumeric, else "".
std::string SafeExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.b/movie" has no extension, while
  // "/films/Clip.MP4" gives "mp4".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  std::string extension = path.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtensionLength)
    return {};
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return {};
  }
  return extension;
}

int OpenRegularFile(const std::string& path) {
  // O_NONBLOCK so that opening a FIFO cannot hang; it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return -1;
  struct stat info {};
  // The check is made on the open descriptor, not on the path, so it holds for the very file that
  // will be read even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

RegisteredFile::RegisteredFile(int descriptor, std::string file_path, std::string type)
    : fd(descriptor), path(std::move(file_path)), content_type(std::move(type)) {}

// The object owns the descriptor and closes it exactly once, which is why copying is deleted.
RegisteredFile::~RegisteredFile() {
  ::close(fd);
}

std::string ContentTypeFor(const std::string& path) {
  static const std::map<std::string, std::string> kTypes = {
      {"3gp", "video/3gpp"},      {"aac", "audio/aac"},      {"asf", "video/x-ms-asf"},
      {"avi", "video/x-msvideo"}, {"flac", "audio/flac"},    {"flv", "video/x-flv"},
      {"m4a", "audio/mp4"},       {"m4v", "video/mp4"},      {"mkv", "video/x-matroska"},
      {"mov", "video/quicktime"}, {"mp3", "audio/mpeg"},     {"mp4", "video/mp4"},
      {"mpeg", "video/mpeg"},     {"mpg", "video/mpeg"},     {"ogg", "audio/ogg"},
      {"ts", "video/mp2t"},       {"wav", "audio/wav"},      {"webm", "video/webm"},
      {"wma", "audio/x-ms-wma"},  {"wmv", "video/x-ms-wmv"},
  };
  // SafeExtension lower-cases its result, so the keys above must be lower case to be found.
  const auto found = kTypes.find(SafeExtension(path));
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

std::string FileRegistry::Add(const std::string& path) {
  std::string token;
  if (path.empty() || !RandomToken(token))
    return {};
  const int fd = OpenRegularFile(path);
  if (fd < 0)
    return {};
  // From here the object owns fd. Adding the same path twice yields two URLs, each with its own
  // descriptor.
  auto file = std::make_shared<const RegisteredFile>(fd, path, ContentTypeFor(path));
  std::string url_path = "/" + token;
  if (const std::string extension = SafeExtension(path); !extension.empty())
    url_path += "." + extension;
  // The lock is taken only now, so opening a slow file does not hold up lookups.
  std::lock_guard lock(mutex_);
  files_.emplace(url_path, std::move(file));
  return url_path;
}

std::shared_ptr<const RegisteredFile> FileRegistry::Find(const std::string& url_path) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(url_path);
  return found == files_.end() ? nullptr : found->second;
}

bool FileRegistry::RemoveByUrl(const std::string& url_path) {
  std::lock_guard lock(mutex_);
  return files_.erase(url_path) > 0;
}

bool FileRegistry::RemoveByPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  bool removed = false;
  // One path can stand under several URLs, so the scan covers the whole table. The comparison is
  // by exact text: another spelling of the same file does not match. erase returns the next
  // iterator, as the erased one is no longer valid.
  for (auto it = files_.begin(); it != files_.end();) {
    if (it->second->path == path) {
      it = files_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

void FileRegistry::Clear() {
  std::lock_guard lock(mutex_);
  files_.clear();
}

}  // namespace velmora::platform::webling
