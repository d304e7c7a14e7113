// What skin elements need from the dialog that owns them. Elements store the owner's class name
// ("CQZinMainDlg" or "CQZCommonDlg") as well as a typed pointer: the name decides which dialog
// behaviour applies, the interface is how it is reached, so an owner that does not offer the
// behaviour its name promises is simply not called.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/surface.h"
#include "platform/ui/types.h"

class CQZin;

// Owner class names stored in CQZin::m_strRootClass.
namespace skin_owner_class {
inline constexpr std::string_view kMainDlg = "CQZinMainDlg";
inline constexpr std::string_view kCommonDlg = "CQZCommonDlg";
}  // namespace skin_owner_class

// DoEventCode values the buttons deliver to the main window.
inline constexpr int DOEVENT_CLICK = 0;
inline constexpr int DOEVENT_OSD_PRESSED = 10333;
inline constexpr int DOEVENT_SPLIT_STATE = 0x1000000;

// Timers the buttons use: their own long-press timer and the main window's media progress.
inline constexpr uintptr_t IDT_POWER_LONGPRESS = 180;
inline constexpr uintptr_t IDT_MEDIAPROGRESS = 168;

// The main window's side of the buttons.
class SkinMainWindowOwner {
 public:
  virtual ~SkinMainWindowOwner() = default;
  virtual int DoEvent(int event_code, CQZin* element) = 0;
  virtual void OnVolumeBallMoved(int volume) = 0;
  virtual void OnTimerBallMoved(int position) = 0;
  virtual void SetVideoVolume(int volume) = 0;
  // The seek's SDK result.
  virtual int SeekVideo(int position) = 0;
  // m_bLargeUI.
  virtual bool IsLargeUI() const = 0;
  // The current client's login code is not empty and differs from the built-in one.
  virtual bool ShowsOwnLoginCode() const = 0;
  // The current client's m_bPowerOn (0 when there is no client).
  virtual uint8_t ClientPowerOn() const = 0;
  // Writes m_byProjectorPower.
  virtual void SetProjectorPower(uint8_t value) = 0;
};

// The common dialog's side of the buttons.
class SkinCommonDialogOwner {
 public:
  virtual ~SkinCommonDialogOwner() = default;
  virtual void OnSkinButtonClicked(CQZin* element) = 0;
};

class SkinOwner {
 public:
  virtual ~SkinOwner() = default;
  // The dialog's window: parent of the element windows and receiver of invalidations.
  virtual velmora::platform::Hwnd OwnerWindow() const = 0;
  // The back buffer every element draws into; null when there is none yet.
  virtual velmora::platform::Surface* BackBuffer() = 0;
  virtual SkinMainWindowOwner* AsMainWindow() { return nullptr; }
  virtual SkinCommonDialogOwner* AsCommonDialog() { return nullptr; }
};
