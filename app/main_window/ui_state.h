// The main window's state vocabulary: the UI state mask, panels, connection looks, timer ids and
// private command ids.
#pragma once

#include <cstdint>

#include "JXSClientSDK/JXSClient/SdkTypes.h"
#include "skin/SkinOwner.h"  // IDT_MEDIAPROGRESS

namespace velmora::app {

// UIStateFlags: what is going on, as every action and SDK event describes it.
namespace ui_state {
inline constexpr uint32_t kConnected = 0x80000000;
inline constexpr uint32_t kProjectorChanged = 0x02000000;
inline constexpr uint32_t kImageStopped = 0x00800000;
inline constexpr uint32_t kImageSplit1 = 0x00400000;
inline constexpr uint32_t kImageSplit2 = 0x00200000;
inline constexpr uint32_t kImageSplit3 = 0x00100000;
inline constexpr uint32_t kImageSplit4 = 0x00080000;
inline constexpr uint32_t kImageFullScreen = 0x00040000;
inline constexpr uint32_t kImagePaused = 0x00020000;
inline constexpr uint32_t kMediaStopped = 0x00010000;
inline constexpr uint32_t kMediaRepeat = 0x00008000;
inline constexpr uint32_t kMuted = 0x00004000;
inline constexpr uint32_t kMediaPaused = 0x00002000;
inline constexpr uint32_t kMediaPlaying = 0x00001000;
// The bits that send a refresh to the image buttons and to the media buttons.
inline constexpr uint32_t kImageButtonBits = 0x0EFE0000;
inline constexpr uint32_t kMediaButtonBits = 0x00013000;

// The state of a started image play at `position`: a quarter for 1 to 4, the full screen for
// anything else. The SDK sends every position from 0x80 up as the full screen, and a play the
// receiver orders at a position the window has no button for still runs: it shows as the
// full-screen play, so that its pause and stop buttons work.
inline uint32_t StartedPlayMask(PlayPosition position) {
  switch (position) {
    case PLAY_POSITION_TOP_LEFT:
      return kConnected | kImageSplit1;
    case PLAY_POSITION_TOP_RIGHT:
      return kConnected | kImageSplit2;
    case PLAY_POSITION_BOTTOM_LEFT:
      return kConnected | kImageSplit3;
    case PLAY_POSITION_BOTTOM_RIGHT:
      return kConnected | kImageSplit4;
    default:
      return kConnected | kImageFullScreen;
  }
}
}  // namespace ui_state

// The window's two sizes.
namespace main_window_size {
inline constexpr int kCompactWidth = 320;
inline constexpr int kCompactHeight = 86;
inline constexpr int kLargeWidth = 640;
inline constexpr int kLargeHeight = 172;
}  // namespace main_window_size

// PanelMode.
inline constexpr int kPanelDisconnected = 10007;
inline constexpr int kPanelPresentation = 10029;
inline constexpr int kPanelVideo = 10030;

// StatusLook.
inline constexpr int kLookSearching = 10007;
inline constexpr int kLookConnected = 10012;
inline constexpr int kLookAccessPoint = 20227;

// Timers of the main window.
inline constexpr uintptr_t IDT_AVOIDSCREENSAVING = 163;
inline constexpr uintptr_t IDT_APSEARCH = 164;
inline constexpr uintptr_t IDT_SIGNAL_IMAGE_CHANGE = 167;
inline constexpr uintptr_t IDT_HIDEOSD = 169;
inline constexpr uintptr_t IDT_DEVICEUPDATE = 170;
inline constexpr uintptr_t IDT_WLANJOINUPDATE = 171;
inline constexpr uintptr_t IDT_RECONNECT = 173;
inline constexpr uintptr_t IDT_SOURCEKEYS = 178;
inline constexpr uintptr_t IDT_WAITSOURCEKEYS = 179;
inline constexpr uintptr_t IDT_STARTGOTOPAUSE = 181;
// The projector's follow-up command, 5000 ms after it reported ready to a power-on.
inline constexpr uintptr_t IDT_POWERON_FOLLOWUP = 182;
// A lost connection heard while the UI thread waited inside the SDK, looked at again.
inline constexpr uintptr_t IDT_CLOSE_AFTER_WAIT = 183;

inline constexpr uint32_t kAvoidScreenSavingMs = 50000;
inline constexpr uint32_t kApSearchMs = 10;
inline constexpr uint32_t kSignalImageMs = 1000;
inline constexpr uint32_t kMediaProgressMs = 1000;
inline constexpr uint32_t kHideOsdMs = 10000;
inline constexpr uint32_t kDeviceUpdateMs = 159;
inline constexpr uint32_t kWlanJoinUpdateMs = 100;
inline constexpr uint32_t kReconnectMs = 1000;
inline constexpr uint32_t kSourceKeysReadyMs = 1000;
inline constexpr uint32_t kSourceKeysWarmUpMs = 89000;
inline constexpr uint32_t kWaitSourceKeysMs = 1000;
inline constexpr uint32_t kStartGoToPauseMs = 400;
inline constexpr uint32_t kPowerOnFollowUpMs = 5000;
inline constexpr uint32_t kCloseAfterWaitMs = 30;

// Private WM_COMMAND ids.
inline constexpr uint32_t IDC_READ_COMMANDFILE = 10221;
// lParam: an ApConnectResult (app/wifi_connection).
inline constexpr uint32_t IDC_APCONNECT_NOTIFY = 50000;
inline constexpr uint32_t IDC_CLOSE_COMMONDLG = 10219;
inline constexpr uint32_t IDC_STOPVIDEO_NOTIFY = 10216;

// Menu command of the Auto WiFi toggle; SC_CLOSE of WM_SYSCOMMAND.
inline constexpr int kMenuAutoWifi = 2025;
inline constexpr uint32_t SC_CLOSE = 0xF060;

}  // namespace velmora::app
