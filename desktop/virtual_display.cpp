/*
 * Provides a second desktop either through the display configuration or through a driver plug-in
 * whose entry points are bound at run time. SetUp has to run first, because the initial version
 * code 0 makes detection, activation and numbering refuse. Detection then sets m_bDriverActive and
 * m_bDriverNeeded, which activation reads to choose its route and may change when it falls back to
 * the driver. Any driver entry can be null, so each is tested before it is called.
 */
#include "desktop/virtual_display.h"

#include <string>
#include <vector>

namespace velmora::desktop {
namespace {

// The 5.2 server editions (storage server, R2, plain) share one code here.
int WithServerEditionsAsOne(int os_version_code) {
  return os_version_code == 7 || os_version_code == 8 ? 9 : os_version_code;
}

}  // namespace

VirtualDisplay::VirtualDisplay(ExtendedDisplayConfiguration& display_configuration)
    : display_configuration_(display_configuration) {}

void VirtualDisplay::SetUp(int os_version_code, const std::filesystem::path& program_folder) {
  m_nOSCode = WithServerEditionsAsOne(os_version_code);
  if (!EnablesVirtualDisplay())
    return;
  // Kept as a member because activation may load the plug-in again later.
  m_strAppFolder = program_folder;
  LoadDriverLibrary();
}

bool VirtualDisplay::LoadDriverLibrary() {
  // The pointers belong to the library about to be replaced; clearing them first leaves none
  // behind if the new load fails.
  UnbindDriverEntries();
  driver_library_ = platform::SharedLibrary(m_strAppFolder / kVirtualDisplayDriverLibrary);
  if (!driver_library_.IsLoaded())
    return false;
  // Entries are bound one by one and a missing one does not fail the load, so true means only that
  // the library is there.
  m_pfnDeactivateMDriver = driver_library_.Symbol<HRESULT(int)>("DeactivateMDriver");
  m_pfnActivateMDriver = driver_library_.Symbol<HRESULT(int)>("ActivateMDriver");
  m_pfnDetectMDriver = driver_library_.Symbol<HRESULT(int)>("DetectMDriver");
  m_pfnSetBitCount = driver_library_.Symbol<HRESULT(int)>("SetBitCount");
  m_pfnInstanceToDeviceName = driver_library_.Symbol<const char*(int)>("InstanceToDeviceName");
  m_pfnSetDisplayMode = driver_library_.Symbol<HRESULT(int, int, int)>("SetDisplayMode");
  return true;
}

void VirtualDisplay::UnbindDriverEntries() {
  m_pfnDeactivateMDriver = nullptr;
  m_pfnActivateMDriver = nullptr;
  m_pfnDetectMDriver = nullptr;
  m_pfnSetBitCount = nullptr;
  m_pfnInstanceToDeviceName = nullptr;
  m_pfnSetDisplayMode = nullptr;
}

bool VirtualDisplay::DetectVirtualDisplay() {
  if (!EnablesVirtualDisplay() || !m_pfnDetectMDriver)
    return false;
  if (UsesDisplayConfiguration()) {
    const int found = FindExtendedDisplay();
    m_bDriverActive = false;
    // Results 2 (only a mirroring display) and 4 (none) both ask for the driver; only an attached
    // extended display does without it.
    m_bDriverNeeded = found != 1;
    return true;
  }
  if (m_pfnDetectMDriver(0) != 1)
    return false;
  m_bDriverActive = true;
  return true;
}

HRESULT VirtualDisplay::ActivateVirtualDisplay() {
  if (!EnablesVirtualDisplay())
    return kResultFail;
  // Runs at most twice: the second pass starts with m_bDriverActive set and returns at the first
  // test.
  for (;;) {
    if (m_bDriverActive)
      return m_pfnActivateMDriver ? m_pfnActivateMDriver(0) : kResultFail;
    display_configuration_.AttachVirtualDisplay();
    const int index = display_configuration_.GetVirtualDisplayIndex();
    // Both 0 and -1 mean that attaching produced no usable display.
    if (index != 0 && index != -1)
      return kResultOk;
    // No display target could be extended: fall back to the driver when detection asked for it.
    if (!m_bDriverNeeded)
      return kResultFail;
    if (!LoadDriverLibrary())
      return kResultFail;
    if (!m_pfnDetectMDriver || m_pfnDetectMDriver(0) != 1)
      return kResultFail;
    m_bDriverActive = true;
  }
}

HRESULT VirtualDisplay::DeactivateVirtualDisplay() {
  if (!EnablesVirtualDisplay())
    return kResultFail;
  // Detaches only a target that was remembered, and not while the driver provides the display.
  if (UsesDisplayConfiguration() && !m_bDriverActive &&
      display_configuration_.HasRememberedExtendedTarget())
    display_configuration_.DetachRememberedTarget();
  return m_pfnDeactivateMDriver ? m_pfnDeactivateMDriver(0) : kResultFail;
}

int VirtualDisplay::GetVirtualDisplayNumber() {
  if (!EnablesVirtualDisplay())
    return -2;
  // This branch returns its number directly and leaves m_nDisplayNumber as it was.
  if (m_bDriverActive) {
    if (!m_pfnInstanceToDeviceName)
      return -1;
    const char* driver_device = m_pfnInstanceToDeviceName(0);
    // Tested before the loop because a null pointer cannot be compared as text.
    if (!driver_device)
      return -3;
    const std::vector<DisplayDeviceInfo> devices = display_configuration_.ListDisplayDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
      // Numbers are positions in the full device list plus one, so the first device is 1 and 0 is
      // free to mean no match.
      if (devices[i].device_string == driver_device)
        return static_cast<int>(i + 1);
    }
    return 0;
  }
  m_nDisplayNumber = -2;
  const std::vector<DisplayDeviceInfo> devices = display_configuration_.ListDisplayDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    const DisplayDeviceInfo& device = devices[i];
    // With a primary, a mirroring and a plain attached display listed in that order, the result is
    // 3.
    if (device.attached_to_desktop && !device.mirroring_driver && !device.primary) {
      m_nDisplayNumber = static_cast<int>(i + 1);
      break;
    }
  }
  return m_nDisplayNumber;
}

int VirtualDisplay::FindExtendedDisplay() {
  m_nDisplayNumber = -1;
  int result = 4;
  const std::vector<DisplayDeviceInfo> devices = display_configuration_.ListDisplayDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    const DisplayDeviceInfo& device = devices[i];
    if (!device.attached_to_desktop || device.primary)
      continue;
    if (!device.mirroring_driver) {
      m_nDisplayNumber = static_cast<int>(i + 1);
      return 1;
    }
    // A mirroring display does not end the search, since a plain one later in the list still gives
    // 1.
    result = 2;
  }
  return result;
}

HRESULT VirtualDisplay::SetDriverBitCount(int bits_per_pixel) {
  return m_pfnSetBitCount ? m_pfnSetBitCount(bits_per_pixel) : kResultFail;
}

HRESULT VirtualDisplay::SetDriverDisplayMode(int width, int height) {
  return m_pfnSetDisplayMode ? m_pfnSetDisplayMode(width, height, 0) : kResultFail;
}

}  // namespace velmora::desktop
