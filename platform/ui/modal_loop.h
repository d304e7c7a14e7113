// Message loops: the program's main loop, nested modal loops, and the pumps that the SDK's waits
// on the user-interface thread run between their slices.
#pragma once

#include "platform/ui/types.h"

namespace velmora::platform {

// Runs messages until WM_QUIT; returns its exit code.
int RunMessageLoop();

// Runs a nested loop for `hwnd` until EndModalLoop(hwnd, ...) or the window is destroyed; the
// window's owner is disabled meanwhile. A WM_QUIT ends the loop (result -1) and is posted again
// so every enclosing loop ends too.
// A loop that leaves the owner enabled (menus) passes disable_owner = false.
int RunModalLoop(Hwnd hwnd, bool disable_owner = true);
// Ends the innermost modal loop of `hwnd` with `result`; may be called from any thread.
// False when no loop of `hwnd` runs.
bool EndModalLoop(Hwnd hwnd, int result);
bool IsInModalLoop(Hwnd hwnd);

enum class PumpFilter {
  kAll,         // every waiting message
  kTimerPaint,  // waiting WM_TIMER messages, then WM_PAINT
};
// Dispatches the messages waiting for this thread without blocking. A WM_QUIT taken on the way
// is posted again and ends the pump.
void PumpWaitingMessages(PumpFilter filter);

}  // namespace velmora::platform
