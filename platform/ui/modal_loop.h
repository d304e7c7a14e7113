// Message loops: the program's main loop, nested modal loops, and the pumps that the SDK's waits
// on the user-interface thread run between their slices.
#pragma once

#include <optional>

#include "platform/core/clock.h"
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

class WaitableEvent;

// How PumpUntil ended.
enum class PumpEnd {
  kEvent,    // `done` was set (an auto-reset event is reset again)
  kQuit,     // a WM_QUIT arrived; it is posted again, so the enclosing loop ends too
  kStopped,  // `stop` was set (or there is no window system to pump)
  kTimeout,  // `timeout` passed on the window system's clock
};
// Keeps the calling thread's windows running while it waits for a worker: dispatches its
// messages until `done` is set, a WM_QUIT arrives, `stop` is set or `timeout` passes. `done` and
// `stop` may be null; both are looked at after every message, so a handler that sets one ends
// the pump as soon as it returns.
PumpEnd PumpUntil(WaitableEvent* done, WaitableEvent* stop,
                  std::optional<Clock::Duration> timeout = std::nullopt);
// The same with `timeout` measured on `clock`. On the window system's own clock this is the wait
// above; on another clock (a test's virtual time beside real windows, or the other way round) the
// messages are dispatched between sleeps of `clock` of at most 10 ms. Without a window system it
// only waits, on `clock`, for `done`, `stop` or the time-out.
PumpEnd PumpUntil(WaitableEvent* done, WaitableEvent* stop, Clock::Duration timeout, Clock& clock);

// A pause of a UI thread: `length` on `clock` while the thread's windows keep running (messages,
// timers, painting). kTimeout when it has run its length; kQuit when a WM_QUIT cut it short (the
// quit is posted again, so the enclosing loop ends too); kStopped when a handler run meanwhile
// set `stop` (the end of what the pause was part of).
PumpEnd PumpedPause(Clock& clock, Clock::Duration length, WaitableEvent* stop = nullptr);

// A UI thread's bounded wait for a worker's event (a worker's end at the exit): the thread's
// windows keep running until `done` is set or `timeout` passes on `clock`. A WM_QUIT does not cut
// the wait short: it is posted again for the enclosing loop and the rest of the wait dispatches
// nothing more. True when `done` was set (an auto-reset event is reset again).
bool WaitPumping(WaitableEvent& done, Clock::Duration timeout, Clock& clock);

}  // namespace velmora::platform
