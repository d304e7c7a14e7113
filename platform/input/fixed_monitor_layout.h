// A monitor layout given as a list, for tests and for desktops without XRandR.
#pragma once

#include <mutex>
#include <vector>

#include "platform/input/monitor_layout.h"

namespace velmora::platform {

class FixedMonitorLayout final : public MonitorLayout {
 public:
  // `monitors` in device order; the primary is the last one.
  explicit FixedMonitorLayout(std::vector<ScreenRect> monitors);
  std::vector<ScreenRect> Monitors() const override;
  ScreenRect Primary() const override;
  void Set(std::vector<ScreenRect> monitors);

 private:
  mutable std::mutex mutex_;
  std::vector<ScreenRect> monitors_;
};

}  // namespace velmora::platform
