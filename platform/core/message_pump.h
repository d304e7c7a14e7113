// The per-thread message pump that waits on the user-interface thread run between their slices,
// so the window stays responsive. The UI layer installs a hook on its thread; a thread without a
// hook pumps nothing.
#pragma once

#include <functional>

namespace velmora::platform {

enum class PumpKind {
  kAll,         // every queued message of the thread
  kTimerPaint,  // only timer messages, then paint messages
};

using PumpHook = std::function<void(PumpKind)>;

// Installs a hook on the calling thread for the lifetime of the object and restores the
// previous one afterwards.
class ScopedPumpHook {
 public:
  explicit ScopedPumpHook(PumpHook hook);
  ~ScopedPumpHook();
  ScopedPumpHook(const ScopedPumpHook&) = delete;
  ScopedPumpHook& operator=(const ScopedPumpHook&) = delete;

 private:
  PumpHook previous_;
};

bool ThreadHasPumpHook();
void PumpAllMessages();
void PumpTimerPaintMessages();

}  // namespace velmora::platform
