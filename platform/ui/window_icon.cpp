#include "platform/ui/window_icon.h"

#include "platform/ui/window_system.h"

namespace velmora::platform {

void SetWindowIcon(Hwnd hwnd, const Surface& icon) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws || !ws->IsWindow(hwnd) || ws->GetParent(hwnd))
    return;
  ws->backend().SetIcon(hwnd, icon);
}

}  // namespace velmora::platform
