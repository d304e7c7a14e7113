// What the media-file probe needs from the MediaInfo library: one handle per probe, opened on a
// file and asked for single fields by name. An interface so tests can answer with fixed fields.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace velmora::desktop {

// MediaInfo's stream kinds, with the library's own numbering.
enum class MediaStreamKind { kGeneral = 0, kVideo = 1 };

class MediaInfoLibrary {
 public:
  using Handle = void*;

  virtual ~MediaInfoLibrary() = default;
  // A new handle, or nullptr when the library (or its constructor entry point) is not there.
  virtual Handle New() = 0;
  // 1 when the file at the UTF-8 path was opened, 0 otherwise.
  virtual size_t Open(Handle handle, const std::string& path) = 0;
  // Field `parameter` of stream 0 of that kind as UTF-8 text; empty when unknown or unavailable.
  virtual std::string Get(Handle handle, MediaStreamKind kind, const std::string& parameter) = 0;
  virtual void Close(Handle handle) = 0;
  virtual void Delete(Handle handle) = 0;
};

}  // namespace velmora::desktop
