// The X11 backend: real top-level windows on an X display, their back buffers put with
// XPutImage, Shape regions, EWMH hints, XRandR display changes, and windows of other processes
// found and addressed through window properties and client messages.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/backend.h"

namespace velmora::platform {

class X11Backend : public Backend {
 public:
  // Connects to `display_name` (empty: $DISPLAY); nullptr when the display cannot be opened.
  static std::unique_ptr<X11Backend> Open(const std::string& display_name = "");
  ~X11Backend() override;

  void Attach(WindowSystem* system) override;
  void Detach() override;
  Rect ScreenRect() override;
  void CreateTopLevel(Hwnd hwnd, const TopLevelInfo& info) override;
  void DestroyTopLevel(Hwnd hwnd) override;
  void SetVisible(Hwnd hwnd, bool visible, bool activate) override;
  void SetMinimized(Hwnd hwnd, bool minimized) override;
  void SetBounds(Hwnd hwnd, const Rect& screen_rect) override;
  void SetTitle(Hwnd hwnd, const std::string& title) override;
  void Raise(Hwnd hwnd) override;
  void SetShape(Hwnd hwnd, const std::optional<Region>& region) override;
  void SetOpacity(Hwnd hwnd, uint8_t alpha) override;
  void SetKeepAbove(Hwnd hwnd, bool above) override;
  void SetIcon(Hwnd hwnd, const Surface& icon) override;
  void Present(Hwnd hwnd, const Surface& surface, const Rect& dirty) override;
  void SetPointerGrab(Hwnd hwnd, bool grab) override;
  void SetExStyle(Hwnd hwnd, uint32_t ex_style) override;
  void Bell(int frequency_hz, int duration_ms) override;
  void SetCursor(PointerShape shape) override;

  std::vector<RemoteWindow> ListRemoteWindows() override;
  bool PostRemote(Hwnd remote, uint32_t message, const std::string& name, WParam w,
                  LParam l) override;
  bool ShowRemote(Hwnd remote, int show_command) override;
  bool IsRemoteMinimized(Hwnd remote) override;
  bool IsRemoteVisible(Hwnd remote) override;

  // The X window of one of our top-level windows (0 when unknown), for tests and tools.
  unsigned long XWindowOf(Hwnd hwnd);

 private:
  struct Impl;
  explicit X11Backend(std::unique_ptr<Impl> impl);
  void EventLoop();

  std::unique_ptr<Impl> impl_;
  std::thread events_;
  std::atomic<bool> stop_{false};
};

// X11 when $DISPLAY names a display that opens, else headless.
std::unique_ptr<Backend> CreateDefaultBackend();

}  // namespace velmora::platform
