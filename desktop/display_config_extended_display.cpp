/*
 * Adapts the process-wide display configuration functions to the ExtendedDisplayConfiguration
 * interface. The class holds no state of its own, so all its instances see the same remembered
 * extension.
 */
#include "desktop/display_config_extended_display.h"

#include "platform/display/DisplayConfig.h"

namespace velmora::desktop {

bool DisplayConfigExtendedDisplay::AttachVirtualDisplay() {
  // The leading :: selects the global function; without it the method would call itself without
  // end.
  return ::AttachVirtualDisplay();
}

int DisplayConfigExtendedDisplay::GetVirtualDisplayIndex() {
  return ::GetVirtualDisplayIndex();
}

bool DisplayConfigExtendedDisplay::HasRememberedExtendedTarget() {
  const VirtualDisplayState& state = GetVirtualDisplayState();
  return state.attached || state.persistence;
}

bool DisplayConfigExtendedDisplay::DetachRememberedTarget() {
  return DetachDisplayTarget(GetVirtualDisplayState());
}

std::vector<DisplayDeviceInfo> DisplayConfigExtendedDisplay::ListDisplayDevices() {
  std::vector<velmora::platform::DisplayDevice> devices;
  std::vector<DisplayDeviceInfo> listed;
  // A failed enumeration gives an empty list, which callers cannot tell from a system without
  // devices.
  if (!EnumDisplayDeviceList(devices))
    return listed;
  for (const auto& device : devices) {
    DisplayDeviceInfo info;
    info.device_name = device.name;
    info.device_string = device.name;
    info.attached_to_desktop =
        (device.state_flags & platform::kDisplayDeviceAttachedToDesktop) != 0;
    info.primary = (device.state_flags & platform::kDisplayDevicePrimary) != 0;
    listed.push_back(info);
  }
  return listed;
}

}  // namespace velmora::desktop
