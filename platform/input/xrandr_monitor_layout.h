// The X server's monitors through XRandR; a server without monitors counts as one monitor that
// covers the root window.
#pragma once

#include <memory>
#include <mutex>

#include "platform/input/monitor_layout.h"

typedef struct _XDisplay Display;

namespace velmora::platform {

class XRandRMonitorLayout final : public MonitorLayout {
 public:
  // nullptr when the display cannot be opened (nullptr name: $DISPLAY).
  static std::unique_ptr<XRandRMonitorLayout> Open(const char* display_name = nullptr);
  ~XRandRMonitorLayout() override;
  XRandRMonitorLayout(const XRandRMonitorLayout&) = delete;
  XRandRMonitorLayout& operator=(const XRandRMonitorLayout&) = delete;

  std::vector<ScreenRect> Monitors() const override;
  ScreenRect Primary() const override;

 private:
  explicit XRandRMonitorLayout(Display* display) : display_(display) {}

  mutable std::mutex mutex_;  // one request at a time on the connection
  Display* display_;
};

}  // namespace velmora::platform
