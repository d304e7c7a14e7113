// The MediaInfo library of the system, loaded at run time, its entry points bound one by one.
#pragma once

#include <memory>
#include <string>

#include "desktop/media_info_library.h"

namespace velmora::desktop {

// The name the system's MediaInfo library is found by (the loader's own search path, never the
// current folder).
inline constexpr char kMediaInfoLibraryName[] = "libmediainfo.so.0";

class DynamicMediaInfoLibrary final : public MediaInfoLibrary {
 public:
  // `name_or_path`: a library name for the system's search path, or an absolute path (tests load
  // a stand-in that way).
  explicit DynamicMediaInfoLibrary(const std::string& name_or_path = kMediaInfoLibraryName);
  ~DynamicMediaInfoLibrary() override;
  DynamicMediaInfoLibrary(const DynamicMediaInfoLibrary&) = delete;
  DynamicMediaInfoLibrary& operator=(const DynamicMediaInfoLibrary&) = delete;

  bool IsLoaded() const { return module_ != nullptr; }

  Handle New() override;
  size_t Open(Handle handle, const std::string& path) override;
  std::string Get(Handle handle, MediaStreamKind kind, const std::string& parameter) override;
  void Close(Handle handle) override;
  void Delete(Handle handle) override;

 private:
  // The library's narrow-character ("A") entry points; a missing one stays null and is never
  // called.
  using NewFn = void* (*)();
  using OpenFn = size_t (*)(void*, const char*);
  using GetFn = const char* (*)(void*, int, size_t, const char*, int, int);
  using CloseFn = void (*)(void*);
  using DeleteFn = void (*)(void*);
  using OptionFn = const char* (*)(void*, const char*, const char*);

  void* module_ = nullptr;
  NewFn new_ = nullptr;
  OpenFn open_ = nullptr;
  GetFn get_ = nullptr;
  CloseFn close_ = nullptr;
  DeleteFn delete_ = nullptr;
  OptionFn option_ = nullptr;
};

// The process-wide MediaInfo library: loaded when the first user asks for it, unloaded when the
// last one lets it go.
std::shared_ptr<MediaInfoLibrary> SharedMediaInfoLibrary();

}  // namespace velmora::desktop
