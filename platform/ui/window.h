// The window object: one virtual message handler over a window handle of the window system.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/ui/types.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {

class Window {
 public:
  Window() = default;
  // Destroys the window when it still exists.
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window on the calling thread, which then owns it and receives its messages.
  // WM_CREATE is sent before this returns; false when creation failed.
  bool Create(const CreateParams& params);
  void Destroy();
  // Any thread: a worker or an SDK callback posts to the window through it while the window's
  // thread may be destroying it.
  Hwnd hwnd() const { return hwnd_.load(); }

  // The one message handler. Overrides handle what they need and pass the rest on.
  virtual LResult WindowProc(uint32_t message, WParam w, LParam l);
  // Messages of this window and its children pass here before they are dispatched by a modal
  // loop; returning true drops the message. The message may be changed.
  virtual bool PreTranslateMessage(Message& /*message*/) { return false; }
  // The default processing: painting and erasing, closing, focus on activation.
  LResult DefWindowProc(uint32_t message, WParam w, LParam l);

 private:
  friend class WindowSystem;
  std::atomic<Hwnd> hwnd_;
};

// Painting of one WM_PAINT: takes the invalid area (erasing first when asked), gives a canvas
// clipped to it in client coordinates, and shows the result when it ends.
class PaintScope {
 public:
  explicit PaintScope(Hwnd hwnd);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  // Null when the window has no surface (hidden, destroyed).
  Canvas* canvas() { return canvas_ ? &*canvas_ : nullptr; }
  // The area to paint, client coordinates.
  const Rect& dirty() const { return dirty_; }

 private:
  Hwnd hwnd_;
  Hwnd top_;
  Rect dirty_;
  Rect dirty_in_top_;
  std::optional<Canvas> canvas_;
};

// Drawing on a window outside WM_PAINT (its whole client area); shown when it ends.
class WindowCanvas {
 public:
  explicit WindowCanvas(Hwnd hwnd);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;
  Canvas* canvas() { return canvas_ ? &*canvas_ : nullptr; }

 private:
  Hwnd top_;
  Rect area_in_top_;
  std::optional<Canvas> canvas_;
};

}  // namespace velmora::platform
