#include "platform/core/message_pump.h"

#include <utility>

namespace velmora::platform {
namespace {

thread_local PumpHook t_hook;

void Pump(PumpKind kind) {
  if (!t_hook)
    return;
  // A copy: the hook may replace itself while it runs.
  PumpHook hook = t_hook;
  hook(kind);
}

}  // namespace

ScopedPumpHook::ScopedPumpHook(PumpHook hook) : previous_(std::exchange(t_hook, std::move(hook))) {}

ScopedPumpHook::~ScopedPumpHook() {
  t_hook = std::move(previous_);
}

bool ThreadHasPumpHook() {
  return static_cast<bool>(t_hook);
}

void PumpAllMessages() {
  Pump(PumpKind::kAll);
}

void PumpTimerPaintMessages() {
  Pump(PumpKind::kTimerPaint);
}

}  // namespace velmora::platform
