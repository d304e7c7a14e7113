// A MediaInfo stand-in answering with fixed fields, counting what was done with its handles.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "desktop/media_info_library.h"

namespace velmora::testing {

// Plays the library for CMediaProbe: tests fill the fields and answers, the probe calls the
// overrides, and the counters show afterwards how the handle was treated.
class FakeMediaInfoLibrary final : public desktop::MediaInfoLibrary {
 public:
  using Kind = desktop::MediaStreamKind;

  bool available = true;
  size_t open_result = 1;
  // Keyed by stream kind and field name. The values are not tied to a path and stay the same
  // across Open calls until a test changes them.
  std::map<std::pair<Kind, std::string>, std::string> fields;
  int news = 0, opens = 0, closes = 0, deletes = 0;
  std::string last_path;

  void Set(Kind kind, const std::string& field, const std::string& value) {
    fields[{kind, field}] = value;
  }

  Handle New() override {
    if (!available)
      return nullptr;
    ++news;
    return &handle_;
  }
  size_t Open(Handle handle, const std::string& path) override {
    Check(handle);
    ++opens;
    last_path = path;
    return open_result;
  }
  std::string Get(Handle handle, Kind kind, const std::string& parameter) override {
    Check(handle);
    const auto it = fields.find({kind, parameter});
    // A field that was never set reads as an empty string, just like one set to "".
    return it == fields.end() ? std::string() : it->second;
  }
  void Close(Handle handle) override {
    Check(handle);
    ++closes;
  }
  void Delete(Handle handle) override {
    Check(handle);
    ++deletes;
  }

 private:
  // Only the address handed out by New passes, and only until the first Delete. Delete checks
  // before it counts, so the first one succeeds and a second one throws.
  void Check(Handle handle) const {
    if (handle != &handle_ || deletes > 0)
      throw std::logic_error("call with a handle that is not alive");
  }
  int handle_ = 0;
};

}  // namespace velmora::testing
