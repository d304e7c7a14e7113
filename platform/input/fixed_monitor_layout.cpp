#include "platform/input/fixed_monitor_layout.h"

namespace velmora::platform {

FixedMonitorLayout::FixedMonitorLayout(std::vector<ScreenRect> monitors)
    : monitors_(std::move(monitors)) {}

std::vector<ScreenRect> FixedMonitorLayout::Monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

ScreenRect FixedMonitorLayout::Primary() const {
  std::lock_guard lock(mutex_);
  return monitors_.empty() ? ScreenRect{} : monitors_.back();
}

void FixedMonitorLayout::Set(std::vector<ScreenRect> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

}  // namespace velmora::platform
