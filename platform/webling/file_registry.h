// The files the media server offers, each under an unguessable URL path. A URL path is only ever
// looked up in this table, never turned into a file-system path; the file is opened when it is
// registered and read through that descriptor.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::platform::webling {

struct RegisteredFile {
  RegisteredFile(int descriptor, std::string file_path, std::string type);
  ~RegisteredFile();
  RegisteredFile(const RegisteredFile&) = delete;
  RegisteredFile& operator=(const RegisteredFile&) = delete;

  const int fd;
  const std::string path;
  const std::string content_type;
};

class FileRegistry {
 public:
  // Opens the file read-only (it must be a regular file) and returns its new URL path:
  // "/" + 32 hexadecimal digits of 128 random bits + "." + its extension when it has a short
  // alphanumeric one. "" when the file cannot be opened or no random token is available.
  std::string Add(const std::string& path);
  // The file served under that exact URL path, or nullptr. A transfer keeps its file open after it
  // was removed.
  std::shared_ptr<const RegisteredFile> Find(const std::string& url_path) const;
  bool RemoveByUrl(const std::string& url_path);
  bool RemoveByPath(const std::string& path);
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const RegisteredFile>> files_;
};

// The content type announced for a file name, by its extension.
std::string ContentTypeFor(const std::string& path);

}  // namespace velmora::platform::webling
