/*
 * Owns one dlopen handle: construction loads it, a move hands it over, and Unload or destruction
 * closes it. A null handle is the unloaded state, in which lookups give nullptr.
 */
#include "platform/core/shared_library.h"

#include <dlfcn.h>

#include <system_error>
#include <utility>

namespace velmora::platform {

SharedLibrary::SharedLibrary(const std::filesystem::path& absolute_path) {
  if (!absolute_path.is_absolute()) {
    error_ = "not an absolute path: " + absolute_path.string();
    return;
  }
  // RTLD_NOW resolves undefined symbols here, so a plug-in that lacks one fails to load rather
  // than at a later call.
  handle_ = dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : "dlopen failed";
  }
}

SharedLibrary::~SharedLibrary() {
  Unload();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

void* SharedLibrary::RawSymbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void SharedLibrary::Unload() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

// With an empty program folder the result is relative, such as libPicPack.so, and the
// SharedLibrary constructor refuses it.
std::filesystem::path PluginPath(const std::string& name) {
  return ProgramFolder() / ("lib" + name + ".so");
}

}  // namespace velmora::platform
