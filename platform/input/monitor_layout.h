// Where the desktop's monitors are, in pixels of the whole desktop.
#pragma once

#include <optional>
#include <vector>

#include "platform/input/input_events.h"

namespace velmora::platform {

class MonitorLayout {
 public:
  virtual ~MonitorLayout() = default;
  // The display devices in device order. Device n - 1 is the capture layer's screen n, so the
  // primary monitor (screen 0 there) comes last.
  virtual std::vector<ScreenRect> Monitors() const = 0;
  // The primary monitor.
  virtual ScreenRect Primary() const = 0;
};

// Display device `index` of the layout, or nothing when there is no such device.
std::optional<ScreenRect> MonitorAt(const MonitorLayout& layout, int index);

// The smallest rectangle that holds every monitor and the desktop's origin.
ScreenRect DesktopBounds(const std::vector<ScreenRect>& monitors);

}  // namespace velmora::platform
