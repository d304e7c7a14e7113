/*
 * Connects window objects to the current WindowSystem, which creates and destroys their windows,
 * and supplies the default painting, erasing, closing and focus handling. The two painting scopes
 * draw into the surface of the top-level window, which children share, so each works out an origin
 * in that surface first and presents the touched area in its destructor.
 */
#include "platform/ui/window.h"

#include "platform/ui/messages.h"

namespace velmora::platform {

Window::~Window() {
  Destroy();
}

bool Window::Create(const CreateParams& params) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws || hwnd())
    return false;
  return static_cast<bool>(ws->CreateWindowFor(this, params));
}

void Window::Destroy() {
  WindowSystem* ws = WindowSystem::Current();
  if (ws && hwnd())
    ws->DestroyWindow(hwnd());
  hwnd_ = Hwnd{};
}

LResult Window::WindowProc(uint32_t message, WParam w, LParam l) {
  return DefWindowProc(message, w, l);
}

LResult Window::DefWindowProc(uint32_t message, WParam w, LParam) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return 0;
  switch (message) {
    case WM_PAINT: {
      // The constructor does the work here: it takes the invalid area, which settles this
      // WM_PAINT, and sends WM_ERASEBKGND when an erase is due.
      PaintScope paint(hwnd());
      return 0;
    }
    case WM_ERASEBKGND: {
      // PaintScope passes its canvas address in w. The canvas is clipped to the dirty area, so the
      // fill stays inside it.
      auto* canvas = reinterpret_cast<Canvas*>(w);
      const std::optional<Color> background = ws->GetBackground(hwnd());
      if (!canvas || !background)
        return 0;
      canvas->FillRect(canvas->ClipRect(), *background);
      return 1;
    }
    case WM_CLOSE:
      ws->DestroyWindow(hwnd());
      return 0;
    case WM_ACTIVATE:
      if (LowWord(w) != WA_INACTIVE) {
        const Hwnd focus = ws->GetFocus();
        // Focus already on a child of this window is left there.
        if (!focus || ws->GetTopLevel(focus) != hwnd())
          ws->SetFocus(hwnd());
      }
      return 0;
    default:
      return 0;
  }
}

PaintScope::PaintScope(Hwnd hwnd) : hwnd_(hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return;
  bool erase = false;
  dirty_ = ws->TakeInvalid(hwnd, &erase);
  Point origin;
  Surface* surface = ws->TopLevelSurface(hwnd, &origin);
  top_ = ws->GetTopLevel(hwnd);
  if (!surface || dirty_.IsEmpty())
    return;
  // For a child at (10, 20), the dirty area (0, 0, 5, 5) becomes (10, 20, 15, 25) in the surface.
  dirty_in_top_ = dirty_.Offset(origin.x, origin.y);
  canvas_.emplace(*surface, origin, dirty_in_top_);
  if (erase)
    ws->SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WParam>(&*canvas_), 0);
}

PaintScope::~PaintScope() {
  WindowSystem* ws = WindowSystem::Current();
  if (ws && canvas_)
    ws->PresentTopLevel(top_, dirty_in_top_);
}

WindowCanvas::WindowCanvas(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return;
  Point origin;
  Surface* surface = ws->TopLevelSurface(hwnd, &origin);
  if (!surface)
    return;
  top_ = ws->GetTopLevel(hwnd);
  area_in_top_ = ws->GetClientRect(hwnd).Offset(origin.x, origin.y);
  canvas_.emplace(*surface, origin, area_in_top_);
}

WindowCanvas::~WindowCanvas() {
  WindowSystem* ws = WindowSystem::Current();
  if (ws && canvas_)
    ws->PresentTopLevel(top_, area_in_top_);
}

}  // namespace velmora::platform
