/*
 * Keeps process-wide switch values and changes the primary output's mode through XRandR. A mode
 * request opens its own display connection, checks the colour depth and then, under one mutex,
 * looks up and applies a mode of the wanted size. The first real change records the mode found
 * before it, and RestoreAllDispSetting goes back to that record and clears it. Acceleration and
 * composition each have a backup value beside them, which the same restore copies back.
 */
#include "platform/capture/display_switches.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/x11/x11_error_trap.h"

namespace {

// The library's switch values are process-wide, as the callers expect.
std::atomic<int> g_accel{0};
// Starts equal to the switch, so a restore without an earlier backup brings back the default.
std::atomic<int> g_accel_backup{0};
std::atomic<int> g_composition{1};
std::atomic<int> g_composition_backup{1};
std::atomic<bool> g_direct_draw{false};

// The primary output's mode before the first change.
struct SavedMode {
  bool saved = false;
  RRCrtc crtc = 0;
  RRMode mode = 0;
  int x = 0, y = 0;
  Rotation rotation = RR_Rotate_0;
  int width = 0, height = 0;
  int mm_width = 0, mm_height = 0;
};
// Held for a whole mode change, not just for access to g_saved, so that two changes in this
// process cannot interleave.
std::mutex g_mode_mutex;
SavedMode g_saved;

RROutput PrimaryOutput(Display* display, Window root, XRRScreenResources* resources) {
  RROutput primary = XRRGetOutputPrimary(display, root);
  if (primary)
    return primary;
  for (int i = 0; i < resources->noutput; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    // An output without a CRTC shows nothing and has no current mode to replace, so it is passed
    // over.
    const bool connected = info && info->connection == RR_Connected && info->crtc;
    if (info)
      XRRFreeOutputInfo(info);
    if (connected)
      return resources->outputs[i];
  }
  return 0;
}

// Callers hold g_mode_mutex. With restore set, the mode id comes from g_saved; otherwise the size
// is looked up in the output's own list. The result stays false when the server returns no
// resources, output or CRTC.
bool ApplyMode(velmora::platform::X11ErrorTrap& trap, int width, int height, bool restore) {
  Display* display = trap.display();
  Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (!resources)
    return false;
  bool ok = false;
  RROutput output = PrimaryOutput(display, root, resources);
  XRROutputInfo* info = output ? XRRGetOutputInfo(display, resources, output) : nullptr;
  XRRCrtcInfo* crtc = info && info->crtc ? XRRGetCrtcInfo(display, resources, info->crtc) : nullptr;
  if (crtc) {
    RRMode wanted = 0;
    if (restore) {
      wanted = g_saved.mode;
    } else {
      // The first listed mode of this size wins, whatever its refresh rate; the break leaves the
      // inner loop and wanted ends the outer one.
      for (int m = 0; m < info->nmode && !wanted; ++m)
        for (int i = 0; i < resources->nmode; ++i)
          if (resources->modes[i].id == info->modes[m] && int(resources->modes[i].width) == width &&
              int(resources->modes[i].height) == height) {
            wanted = info->modes[m];
            break;
          }
    }
    if (wanted == crtc->mode) {
      ok = true;
    } else if (wanted) {
      // Only the first change is recorded: after going from 1920 x 1080 to 1280 x 720 and then 800
      // x 600, the record still holds 1920 x 1080.
      if (!restore && !g_saved.saved) {
        g_saved = {true,
                   info->crtc,
                   crtc->mode,
                   crtc->x,
                   crtc->y,
                   crtc->rotation,
                   DisplayWidth(display, DefaultScreen(display)),
                   DisplayHeight(display, DefaultScreen(display)),
                   DisplayWidthMM(display, DefaultScreen(display)),
                   DisplayHeightMM(display, DefaultScreen(display))};
      }
      const int target_w = restore ? g_saved.width : width;
      const int target_h = restore ? g_saved.height : height;
      // Going from 1920 x 1080 to 1280 x 720, the first call keeps 1920 x 1080 and the second,
      // after the mode is set, shrinks the screen. The other way round, the first call already
      // grows it.
      const int mm_w = DisplayWidthMM(display, 0), mm_h = DisplayHeightMM(display, 0);
      // The screen must hold the output's mode at every step: grow it first, shrink it last.
      XRRSetScreenSize(display, root, std::max(target_w, DisplayWidth(display, 0)),
                       std::max(target_h, DisplayHeight(display, 0)), mm_w, mm_h);
      ok = XRRSetCrtcConfig(display, resources, info->crtc, CurrentTime, crtc->x, crtc->y, wanted,
                            crtc->rotation, &output, 1) == RRSetConfigSuccess;
      if (ok)
        XRRSetScreenSize(display, root, target_w, target_h, mm_w, mm_h);
      ok = !trap.TakeFailure() && ok;
    }
  }
  if (crtc)
    XRRFreeCrtcInfo(crtc);
  if (info)
    XRRFreeOutputInfo(info);
  XRRFreeScreenResources(resources);
  // Waits until the server has handled every request, so that late errors arrive while the
  // caller's trap is still in place.
  XSync(display, False);
  return ok;
}

// Bits per pixel of the default screen's depth (0 when the server lists no format for it).
int ScreenBitsPerPixel(Display* display) {
  const int depth = DefaultDepth(display, DefaultScreen(display));
  int count = 0;
  int bits = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth)
      bits = formats[i].bits_per_pixel;
  if (formats)
    XFree(formats);
  return bits;
}

bool ChangeModeOn(Display* display, int width, int height, int bits) {
  velmora::platform::X11ErrorTrap trap(display);
  bool ok = true;
  // On a screen of depth 24 stored in 32 bits, both 24 and 32 are accepted and 16 is refused; 0
  // skips the check.
  if (bits != 0)
    ok = bits == ScreenBitsPerPixel(display) ||
         bits == DefaultDepth(display, DefaultScreen(display));
  if (ok) {
    std::lock_guard lock(g_mode_mutex);
    ok = ApplyMode(trap, width, height, false);
  }
  return ok;
}

bool ChangeMode(int width, int height, int bits) {
  if (width <= 0 || height <= 0)
    return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  const bool ok = ChangeModeOn(display, width, height, bits);
  XCloseDisplay(display);
  return ok;
}

}  // namespace

bool GetScreenMode(int& width, int& height, int& bits) {
  width = height = bits = 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  const int screen = DefaultScreen(display);
  width = DisplayWidth(display, screen);
  height = DisplayHeight(display, screen);
  bits = ScreenBitsPerPixel(display);
  XCloseDisplay(display);
  return true;
}

void SetDXEMode(int) {}
void SetDirectDraw(bool on) {
  g_direct_draw = on;
}
bool GetDirectDraw() {
  return g_direct_draw;
}
void SetAccel(int level) {
  g_accel = level;
}
int GetAccel() {
  return g_accel;
}
void BackupAccel() {
  g_accel_backup = g_accel.load();
}
void SetComposition(int on) {
  g_composition = on;
}
void BackupComposition() {
  g_composition_backup = g_composition.load();
}

bool SetDisplay(int, int width, int height, int bits) {
  return ChangeMode(width, height, bits);
}

int SetDisplayEx(int, int width, int height, int bits, int) {
  return ChangeMode(width, height, bits) ? 0 : 1;
}

void RestoreAllDispSetting() {
  // The switch values return even when no mode was recorded and the function leaves early below.
  g_accel = g_accel_backup.load();
  g_composition = g_composition_backup.load();
  std::lock_guard lock(g_mode_mutex);
  if (!g_saved.saved)
    return;
  if (Display* display = XOpenDisplay(nullptr)) {
    {
      velmora::platform::X11ErrorTrap trap(display);
      ApplyMode(trap, g_saved.width, g_saved.height, true);
    }
    XCloseDisplay(display);
  }
  // With the record cleared, the next change records the mode it finds then.
  g_saved = {};
}
