// Run-time loading of our plug-ins (small shared libraries installed next to the program) by
// absolute path, with their entry points looked up one by one.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/program_folder.h"

namespace velmora::platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  // Loads the library at an absolute path; IsLoaded() is false (and error() says why) on failure
  // or for a relative path, which would be searched for and could pick up a stranger's file.
  explicit SharedLibrary(const std::filesystem::path& absolute_path);
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The entry point of that name, or nullptr.
  void* RawSymbol(const char* name) const;
  template <typename Function>
  Function* Symbol(const char* name) const {
    return reinterpret_cast<Function*>(RawSymbol(name));
  }

  void Unload();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// Where a plug-in of that base name (for example "PicPack") is installed: <program
// folder>/lib<name>.so.
std::filesystem::path PluginPath(const std::string& name);

}  // namespace velmora::platform
