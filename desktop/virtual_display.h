// The virtual extended display: a second desktop that the receiver shows instead of the main
// screen. Version codes 17 and 18 extend the desktop onto a free display target through the
// display configuration; codes 12 to 16, and 17 and 18 when no target can be extended, use a
// virtual display (mirror) driver through the optional VirtDeskAPI plug-in. Other version codes
// have no virtual display.
#pragma once

#include <cstdint>
#include <filesystem>

#include "desktop/extended_display_configuration.h"
#include "platform/core/shared_library.h"

namespace velmora::desktop {

// Result codes of the driver's operations, handed on to the caller.
using HRESULT = int32_t;
inline constexpr HRESULT kResultOk = 0;
inline constexpr HRESULT kResultFail = static_cast<HRESULT>(0x80004005);

class VirtualDisplay {
 public:
  explicit VirtualDisplay(ExtendedDisplayConfiguration& display_configuration);

  // Takes the version code (the 5.2 server editions count as 9) and, for codes 12 to 18, loads the
  // driver plug-in from the program folder when it is there.
  void SetUp(int os_version_code, const std::filesystem::path& program_folder);

  // Whether a virtual display can be used; for codes 17 and 18 it also notes whether the driver
  // will be needed because no extended display is attached.
  bool DetectVirtualDisplay();
  HRESULT ActivateVirtualDisplay();
  HRESULT DeactivateVirtualDisplay();
  // The 1-based number of the display to capture: with the driver, the display device the driver
  // names (0 when none matches; -1 without the entry point; -3 when it names none); without it,
  // the first attached display that is neither mirroring nor primary (-2 when none). -2 for
  // codes without a virtual display.
  int GetVirtualDisplayNumber();
  // 1 when an extended display is attached (its number is kept), 2 when only a mirroring display
  // is, else 4.
  int FindExtendedDisplay();

  // The driver's display settings, for the caller to prepare the mode; kResultFail when the
  // plug-in or its entry point is not there.
  HRESULT SetDriverBitCount(int bits_per_pixel);
  HRESULT SetDriverDisplayMode(int width, int height);

  bool IsDriverLibraryLoaded() const { return driver_library_.IsLoaded(); }
  bool driver_active() const { return m_bDriverActive; }
  bool driver_needed() const { return m_bDriverNeeded; }
  int display_number() const { return m_nDisplayNumber; }
  int os_version_code() const { return m_nOSCode; }

 private:
  using IntEntry = HRESULT (*)(int);
  using DisplayModeEntry = HRESULT (*)(int, int, int);
  using DeviceNameEntry = const char* (*)(int);

  bool EnablesVirtualDisplay() const { return m_nOSCode >= 12 && m_nOSCode <= 18; }
  bool UsesDisplayConfiguration() const { return m_nOSCode == 17 || m_nOSCode == 18; }
  // Loads the plug-in from the program folder and binds its entries; false when it is absent.
  bool LoadDriverLibrary();
  void UnbindDriverEntries();

  ExtendedDisplayConfiguration& display_configuration_;

  IntEntry m_pfnDeactivateMDriver = nullptr;
  IntEntry m_pfnActivateMDriver = nullptr;
  IntEntry m_pfnDetectMDriver = nullptr;
  IntEntry m_pfnSetBitCount = nullptr;
  DeviceNameEntry m_pfnInstanceToDeviceName = nullptr;
  DisplayModeEntry m_pfnSetDisplayMode = nullptr;
  platform::SharedLibrary driver_library_;
  int m_nOSCode = 0;
  int m_nDisplayNumber = 0;
  std::filesystem::path m_strAppFolder;
  bool m_bDriverActive = false;
  bool m_bDriverNeeded = false;
};

// The plug-in's file name in the program folder.
inline constexpr char kVirtualDisplayDriverLibrary[] = "libVirtDeskAPI.so";

}  // namespace velmora::desktop
