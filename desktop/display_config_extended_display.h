// The virtual display's view of the program's display configuration (the process-wide
// DisplayConfig functions and their state).
#pragma once

#include <vector>

#include "desktop/extended_display_configuration.h"

namespace velmora::desktop {

class DisplayConfigExtendedDisplay final : public ExtendedDisplayConfiguration {
 public:
  bool AttachVirtualDisplay() override;
  int GetVirtualDisplayIndex() override;
  // True while the process-wide state records an attached extension or a target made persistent
  // for one.
  bool HasRememberedExtendedTarget() override;
  bool DetachRememberedTarget() override;
  // The display devices of the display configuration. Its list names each device and tells
  // whether it is attached and primary; it has no mirroring drivers, and a device's name is also
  // its description (what a driver plug-in names its display by).
  std::vector<DisplayDeviceInfo> ListDisplayDevices() override;
};

}  // namespace velmora::desktop
