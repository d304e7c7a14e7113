// What dialogs add to the window functions: extended styles changed after creation, raising a
// child over its siblings, the bell, and the Tab order among a dialog's controls.
#pragma once

#include <cstdint>

#include "platform/ui/types.h"

namespace velmora::platform {

uint32_t GetWindowExStyle(Hwnd hwnd);
// Top-level windows show the change at once (taskbar entry, keep-above).
void SetWindowExStyle(Hwnd hwnd, uint32_t ex_style);
// A child goes above its siblings: it is hit-tested and painted over those it overlaps.
void BringWindowToTop(Hwnd hwnd);
// Sounds the bell (the tone and length are a wish the display may not honour).
void Beep(int frequency_hz, int duration_ms);

// The next (or, with previous, the preceding) control after `current` among the descendants of
// `dialog` that are visible, enabled and carry WS_TABSTOP, in creation order, wrapping around.
// With no current control the first (or last) one; null when there is none.
Hwnd GetNextDlgTabItem(Hwnd dialog, Hwnd current, bool previous);

}  // namespace velmora::platform
