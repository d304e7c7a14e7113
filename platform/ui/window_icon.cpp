#include "platform/ui/window_icon.h"

#include "platform/ui/window_system.h"

namespace velmora::platform {
namespace {

// Skin pictures mark what is not part of them with the colour key; the desktop reads alpha.
Surface KeyedToAlpha(const Surface& icon) {
  Surface out = icon;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      if (out.Pixel(x, y) == kMagentaKey)
        out.SetPixel(x, y, 0);
    }
  }
  return out;
}

}  // namespace

void SetWindowIcon(Hwnd hwnd, const Surface& icon) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws || !ws->IsWindow(hwnd) || ws->GetParent(hwnd))
    return;
  ws->backend().SetIcon(hwnd, KeyedToAlpha(icon));
}

}  // namespace velmora::platform
