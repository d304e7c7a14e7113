// What the virtual extended display needs from the display configuration: extending the desktop
// onto a free display target, the number of that new display, detaching it again, and the list of
// display devices. Kept this narrow so the virtual display can be tested without a display system
// and adapted to any implementation of the display configuration.
#pragma once

#include <string>
#include <vector>

namespace velmora::desktop {

// One display device, in the order the system lists them (numbers are 1-based positions).
struct DisplayDeviceInfo {
  std::string device_name;    // the system's name of the display, e.g. an output name
  std::string device_string;  // the description a display driver gives its device
  bool attached_to_desktop = false;
  bool mirroring_driver = false;
  bool primary = false;
};

class ExtendedDisplayConfiguration {
 public:
  virtual ~ExtendedDisplayConfiguration() = default;
  // Extends the desktop onto a display target that is not in use; false when nothing was
  // attached (also when an extension is attached already).
  virtual bool AttachVirtualDisplay() = 0;
  // 1-based display number of the extended desktop part; 0 when nothing is attached; -1 when the
  // display configuration is unavailable or no display device has that name; -2 when the name of
  // the extension cannot be read.
  virtual int GetVirtualDisplayIndex() = 0;
  // Whether an extension (or a target made persistent for one) is remembered, so that it can be
  // undone.
  virtual bool HasRememberedExtendedTarget() = 0;
  // Undoes the remembered extension.
  virtual bool DetachRememberedTarget() = 0;
  virtual std::vector<DisplayDeviceInfo> ListDisplayDevices() = 0;
};

}  // namespace velmora::desktop
