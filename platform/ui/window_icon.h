// The window's icon as the desktop shows it (taskbar, window switcher).
#pragma once

#include "platform/gfx/surface.h"
#include "platform/ui/types.h"

namespace velmora::platform {

// Sets the icon of a top-level window; nothing for a child or an unknown window. Pixels of the
// skin's colour key are transparent in the icon.
void SetWindowIcon(Hwnd hwnd, const Surface& icon);

}  // namespace velmora::platform
