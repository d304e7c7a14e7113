// The key store that stands in for the user's registry hive: named keys (paths such as
// "HKEY_CURRENT_USER\Software\Velmora3") holding named text values. Key paths and value names
// match without regard to case. Opening a key and creating it are separate operations, as a
// writer that only opens must not bring a key into being.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::platform {

enum class RegistryStatus {
  kOk = 0,
  kNotFound,  // no such key, or no such value
  kTooLong,   // the value does not fit the caller's buffer
  kInvalid,   // a name that cannot be stored
  kIoError,   // the store file could not be read or written
};

class Registry {
 public:
  virtual ~Registry() = default;
  // kOk when the key exists.
  virtual RegistryStatus OpenKey(std::string_view key) const = 0;
  // Creates the key when missing; kOk when it exists afterwards.
  virtual RegistryStatus CreateKey(std::string_view key) = 0;
  // Reads a text value into `out`. `buffer_chars` counts the terminator, like a fixed caller
  // buffer: a value of buffer_chars code points or more gives kTooLong and leaves `out` empty.
  virtual RegistryStatus QueryString(std::string_view key, std::string_view name,
                                     size_t buffer_chars, std::string* out) const = 0;
  // Sets a text value of an existing key (kNotFound when the key is missing).
  virtual RegistryStatus SetString(std::string_view key, std::string_view name,
                                   std::string_view value) = 0;
};

// The store kept in one file, "registry" in $XDG_CONFIG_HOME/Velmora3 by default. Each change
// rereads the file under a folder lock and replaces it atomically, so processes sharing it lose
// no update.
class FileRegistry final : public Registry {
 public:
  explicit FileRegistry(std::string file_path);
  // The per-user store; the folder is created (0700) when missing.
  static FileRegistry& User();

  RegistryStatus OpenKey(std::string_view key) const override;
  RegistryStatus CreateKey(std::string_view key) override;
  RegistryStatus QueryString(std::string_view key, std::string_view name, size_t buffer_chars,
                             std::string* out) const override;
  RegistryStatus SetString(std::string_view key, std::string_view name,
                           std::string_view value) override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace velmora::platform
