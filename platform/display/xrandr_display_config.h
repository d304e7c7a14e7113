// The X server's display configuration through XRandR: the CRTCs are the sources (desktop parts),
// the outputs the targets. An unused connected output is offered for extending; a disconnected one
// is forcible and can be made available for this session (nothing is kept across sessions, and
// the X server has no configuration database to save to).
#pragma once

#include <memory>
#include <set>

#include "platform/display/display_config_backend.h"

typedef struct _XDisplay Display;

namespace velmora::platform {

class XRandRDisplayConfig final : public DisplayConfigBackend {
 public:
  // nullptr when the display cannot be opened or offers no XRandR 1.2.
  static std::unique_ptr<XRandRDisplayConfig> Open(const char* display_name = nullptr);
  ~XRandRDisplayConfig() override;
  XRandRDisplayConfig(const XRandRDisplayConfig&) = delete;
  XRandRDisplayConfig& operator=(const XRandRDisplayConfig&) = delete;

  bool HasPathConfiguration() const override { return true; }
  long GetBufferSizes(DisplayQueryScope scope, uint32_t& path_count, uint32_t& mode_count) override;
  long Query(DisplayQueryScope scope, uint32_t& path_count, DisplayPath* paths,
             uint32_t& mode_count, DisplayMode* modes) override;
  long Apply(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
             const DisplayMode* modes, uint32_t flags) override;
  long SetTargetPersistence(DisplayAdapterId adapter, uint32_t target_id, bool on) override;
  long GetSourceName(DisplayAdapterId adapter, uint32_t source_id, std::string& name) override;
  bool EnumDisplayDevices(std::vector<DisplayDevice>& devices) override;

 private:
  explicit XRandRDisplayConfig(Display* display);
  void Build(DisplayQueryScope scope, std::vector<DisplayPath>& paths,
             std::vector<DisplayMode>& modes);

  Display* display_;
  std::set<uint32_t> available_outputs_;  // disconnected outputs made available this session
};

}  // namespace velmora::platform
