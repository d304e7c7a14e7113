// The PC's display mode for projection, changed through the capture library's switches.
#include <string>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/capture/display_switches.h"

namespace {

struct ScreenMode {
  int width = 0;
  int height = 0;
  int bits = 0;
};

// The primary screen's size and bits per pixel (zeros without a display).
ScreenMode CurrentScreenMode() {
  ScreenMode mode;
  GetScreenMode(mode.width, mode.height, mode.bits);
  return mode;
}

constexpr int kNoAcceleration = 5;

}  // namespace

// Returns 0 when the mode was set or no change was needed, otherwise SDK_E_DISPLAY_SETTING with
// the requested size as its text.
int JXSClient::SetClientDisplay(int width, int height, bool composition_off, bool force16,
                                bool extended) {
  const ScreenMode screen = CurrentScreenMode();
  int bits = 0;
  bool change = false;
  // Depth drops to 16 only when JPEG is not available on one side or the other; in the remaining
  // cases bits stays 0.
  if (m_DeviceCap.head.bpp == 16 && force16 && (!SupportsJpegCoding() || !JpegEncoderLoaded()) &&
      screen.bits > 16) {
    bits = 16;
    change = true;
  }
  if (composition_off) {
    BackupComposition();
    SetComposition(0);
    if (GetAccel() != kNoAcceleration) {
      BackupAccel();
      change = true;
    }
  }
  SetDirectDraw(true);
  // A forced depth or acceleration change counts even at an equal size: 1920x1080 asked on a
  // 1920x1080 screen still sets the mode once change is true.
  const bool needed = width != screen.width || height != screen.height || change;
  if (needed) {
    const int mode = composition_off ? 5 : 0;
    // The two calls report in opposite senses: SetDisplayEx gives nonzero on failure, SetDisplay
    // gives zero.
    const bool failed = extended ? SetDisplayEx(mode, width, height, bits, 1) != 0
                                 : !SetDisplay(mode, width, height, bits);
    if (failed)
      return SetError(SDK_E_DISPLAY_SETTING, std::to_string(width) + "x" + std::to_string(height));
  }
  QZ_LOG(Log(), LOG_INFO, "SetClientDisplay %d %d %s %d %d %d %d", width, height,
         needed ? "true" : "false", screen.width, screen.height, bits, composition_off ? 1 : 0);
  return SetError(0);
}
