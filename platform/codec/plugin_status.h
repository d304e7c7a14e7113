// The outcome of binding an encoder plug-in or opening its encoder. The loader keeps a detail
// text with each failure (what is missing, or the plug-in's own result); the caller decides which
// of its own codes to report.
#pragma once

#include <string>
#include <utility>

namespace velmora::platform {

enum class PluginStatus {
  kOk = 0,
  kNotLoaded,     // the library did not load (detail: the loader's text)
  kMissingEntry,  // an entry point is missing (detail: its name)
  kUnusableSize,  // no encoder for that image size (detail: the size)
  kOpenFailed,    // the plug-in made no encoder (detail: its entry point and result)
};

// The detail of a loader's last Bind or Open ("" after a success).
class PluginLoaderStatus {
 public:
  const std::string& detail() const { return detail_; }

 protected:
  PluginStatus Succeed() {
    detail_.clear();
    return PluginStatus::kOk;
  }
  PluginStatus Fail(PluginStatus status, std::string detail) {
    detail_ = std::move(detail);
    return status;
  }

 private:
  std::string detail_;
};

}  // namespace velmora::platform
