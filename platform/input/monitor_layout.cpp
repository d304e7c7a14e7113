#include "platform/input/monitor_layout.h"

#include <algorithm>

namespace velmora::platform {

std::optional<ScreenRect> MonitorAt(const MonitorLayout& layout, int index) {
  const std::vector<ScreenRect> monitors = layout.Monitors();
  if (index < 0 || index >= static_cast<int>(monitors.size()))
    return std::nullopt;
  return monitors[static_cast<size_t>(index)];
}

ScreenRect DesktopBounds(const std::vector<ScreenRect>& monitors) {
  int left = 0, top = 0, right = 0, bottom = 0;
  for (const ScreenRect& m : monitors) {
    left = std::min(left, m.x);
    top = std::min(top, m.y);
    right = std::max(right, m.x + m.width - 1);
    bottom = std::max(bottom, m.y + m.height - 1);
  }
  return {left, top, right + 1 - left, bottom + 1 - top};
}

}  // namespace velmora::platform
