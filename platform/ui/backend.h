// What the window system needs from the display: top-level surfaces shown on screen, and input
// and display events delivered back through WindowSystem::Inject*.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"
#include "platform/ui/types.h"

namespace velmora::platform {

class WindowSystem;

// Mouse pointer shapes the program shows.
enum class PointerShape { kArrow, kWait };

// What a top-level window is to the desktop. Every one is drawn whole by the program (no frame
// or title bar of the desktop's around it) and has the size the program gives it; a popup that
// the desktop leaves alone altogether is marked WS_EX_UNMANAGED_POPUP instead.
enum class WindowRole {
  kApplication,  // the program's own window
  kDialog,       // belongs to its owner window (kept above it), when it has one
  kOverlay,      // a notice over everything else, never given the keyboard by the desktop
};

struct TopLevelInfo {
  std::string class_name;
  std::string title;
  Rect rect;  // screen coordinates
  uint32_t style = 0;
  uint32_t ex_style = 0;
  Hwnd owner;
  WindowRole role = WindowRole::kApplication;
};

// A window of another process found through the display server.
struct RemoteWindow {
  Hwnd hwnd;
  std::string class_name;
  std::string title;
  // The process the window names as its maker; 0 when it names none.
  int64_t pid = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once by the window system before any other call; events go to `system`.
  virtual void Attach(WindowSystem* system) = 0;
  // Called by the window system's destructor; no event may be delivered afterwards.
  virtual void Detach() = 0;

  virtual Rect ScreenRect() = 0;
  virtual void CreateTopLevel(Hwnd hwnd, const TopLevelInfo& info) = 0;
  virtual void DestroyTopLevel(Hwnd hwnd) = 0;
  virtual void SetVisible(Hwnd hwnd, bool visible, bool activate) = 0;
  virtual void SetMinimized(Hwnd hwnd, bool minimized) = 0;
  virtual void SetBounds(Hwnd hwnd, const Rect& screen_rect) = 0;
  virtual void SetTitle(Hwnd hwnd, const std::string& title) = 0;
  virtual void Raise(Hwnd hwnd) = 0;
  // The window's shape; nullopt restores the full rectangle.
  virtual void SetShape(Hwnd hwnd, const std::optional<Region>& region) = 0;
  virtual void SetOpacity(Hwnd hwnd, uint8_t alpha) = 0;
  virtual void SetKeepAbove(Hwnd hwnd, bool above) = 0;
  // Shows `dirty` (surface coordinates) of the window's back buffer.
  virtual void Present(Hwnd hwnd, const Surface& surface, const Rect& dirty) = 0;
  // Grabs the pointer for a popup so presses outside it still reach this process.
  virtual void SetPointerGrab(Hwnd hwnd, bool grab) = 0;

  // The pointer shape over every window of this process.
  virtual void SetCursor(PointerShape /*shape*/) {}
  // The picture the desktop shows for the window (taskbar, switcher).
  virtual void SetIcon(Hwnd /*hwnd*/, const Surface& /*icon*/) {}
  // Extended styles changed after creation (taskbar entry, keep-above).
  virtual void SetExStyle(Hwnd /*hwnd*/, uint32_t /*ex_style*/) {}
  // An audible signal; a display without a speaker may only approximate tone and length.
  virtual void Bell(int /*frequency_hz*/, int /*duration_ms*/) {}

  // Windows of other processes; none for a backend without a shared display.
  virtual std::vector<RemoteWindow> ListRemoteWindows() { return {}; }
  // Delivers a posted message (or a registered message by name) to a remote window.
  virtual bool PostRemote(Hwnd /*remote*/, uint32_t /*message*/, const std::string& /*name*/,
                          WParam /*w*/, LParam /*l*/) {
    return false;
  }
  virtual bool ShowRemote(Hwnd /*remote*/, int /*show_command*/) { return false; }
  virtual bool IsRemoteMinimized(Hwnd /*remote*/) { return false; }
  virtual bool IsRemoteVisible(Hwnd /*remote*/) { return false; }
};

}  // namespace velmora::platform
