#include "platform/ui/modal_loop.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/waitable_event.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {
namespace {

struct ModalState {
  Hwnd hwnd;
  bool ended = false;
  int result = 0;
};

// Running modal loops of every thread, innermost last.
struct ModalRegistry {
  std::mutex mutex;
  std::vector<std::shared_ptr<ModalState>> loops;
};

ModalRegistry& Registry() {
  static ModalRegistry registry;
  return registry;
}

// Bounds one pump so that a handler that keeps invalidating or a 1 ms timer cannot hold it.
constexpr int kMaxMessagesPerPump = 1000;
// How long a wait timed on another clock than the window system's sleeps between two looks at the
// thread's messages.
constexpr Clock::Duration kForeignClockSlice{10};

void DispatchOne(WindowSystem& ws, Message& m) {
  if (!ws.PreTranslate(m))
    ws.DispatchMessage(m);
}

// Dispatches the thread's waiting messages (at most one pump's worth); false when a WM_QUIT came,
// which is posted again so the enclosing loops end too.
bool DispatchWaiting(WindowSystem& ws) {
  Message m;
  int budget = kMaxMessagesPerPump;
  while (budget-- > 0 && ws.PeekMessage(&m, {}, 0, 0, true)) {
    if (m.message == WM_QUIT) {
      ws.PostQuitMessage(static_cast<int>(m.wparam));
      return false;
    }
    DispatchOne(ws, m);
  }
  return true;
}

}  // namespace

int RunMessageLoop() {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return 0;
  Message m;
  while (ws->GetMessage(&m, {}, 0, 0))
    DispatchOne(*ws, m);
  return static_cast<int>(m.wparam);
}

int RunModalLoop(Hwnd hwnd, bool disable_owner) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws || !ws->IsWindow(hwnd))
    return -1;
  const Hwnd owner = ws->GetOwner(hwnd);
  disable_owner = disable_owner && owner && ws->IsWindowEnabled(owner);
  if (disable_owner)
    ws->EnableWindow(owner, false);
  auto state = std::make_shared<ModalState>();
  state->hwnd = hwnd;
  {
    std::lock_guard lock(Registry().mutex);
    Registry().loops.push_back(state);
  }
  auto ended = [&] {
    std::lock_guard lock(Registry().mutex);
    return state->ended;
  };
  Message m;
  while (!ended() && ws->IsWindow(hwnd)) {
    if (!ws->GetMessage(&m, {}, 0, 0)) {
      ws->PostQuitMessage(static_cast<int>(m.wparam));
      std::lock_guard lock(Registry().mutex);
      state->result = -1;
      break;
    }
    DispatchOne(*ws, m);
  }
  int result;
  {
    std::lock_guard lock(Registry().mutex);
    std::erase(Registry().loops, state);
    result = state->result;
  }
  if (disable_owner)
    ws->EnableWindow(owner, true);
  return result;
}

bool EndModalLoop(Hwnd hwnd, int result) {
  {
    std::lock_guard lock(Registry().mutex);
    auto& loops = Registry().loops;
    auto it = std::find_if(loops.rbegin(), loops.rend(),
                           [&](const auto& s) { return s->hwnd == hwnd && !s->ended; });
    if (it == loops.rend())
      return false;
    (*it)->ended = true;
    (*it)->result = result;
  }
  // Wakes the loop when it waits on another thread.
  if (WindowSystem* ws = WindowSystem::Current())
    ws->PostMessage(hwnd, WM_NULL, 0, 0);
  return true;
}

bool IsInModalLoop(Hwnd hwnd) {
  std::lock_guard lock(Registry().mutex);
  for (const auto& s : Registry().loops) {
    if (s->hwnd == hwnd && !s->ended)
      return true;
  }
  return false;
}

void PumpWaitingMessages(PumpFilter filter) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return;
  if (filter == PumpFilter::kAll) {
    DispatchWaiting(*ws);
    return;
  }
  Message m;
  int budget = kMaxMessagesPerPump;
  while (budget-- > 0 && ws->PeekMessage(&m, {}, WM_TIMER, WM_TIMER, true))
    DispatchOne(*ws, m);
  while (budget-- > 0 && ws->PeekMessage(&m, {}, WM_PAINT, WM_PAINT, true))
    DispatchOne(*ws, m);
}

PumpEnd PumpUntil(WaitableEvent* done, WaitableEvent* stop,
                  std::optional<Clock::Duration> timeout) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return PumpEnd::kStopped;
  Clock& clock = ws->clock();
  // A flag beside the time, not an optional time: GCC 12's optimiser takes the optional's value
  // for uninitialised (-Wmaybe-uninitialized).
  const bool timed = timeout.has_value();
  const Clock::TimePoint deadline = clock.Now() + timeout.value_or(Clock::Duration::zero());
  Message m;
  for (;;) {
    if (stop && stop->IsSet())
      return PumpEnd::kStopped;
    if (done && done->TryConsume())
      return PumpEnd::kEvent;
    if (ws->PeekMessage(&m, {}, 0, 0, true)) {
      if (m.message == WM_QUIT) {
        ws->PostQuitMessage(static_cast<int>(m.wparam));
        return PumpEnd::kQuit;
      }
      DispatchOne(*ws, m);
      continue;
    }
    std::optional<Clock::Duration> left;
    if (timed) {
      const Clock::TimePoint now = clock.Now();
      if (now >= deadline)
        return PumpEnd::kTimeout;
      left = deadline - now;
    }
    // The stop event is waited on as the descriptor; the loop's first check then reports it.
    if (ws->WaitForEventOrMessage(done, stop ? stop->fd() : -1, left) == WaitResult::kEvent)
      return PumpEnd::kEvent;
  }
}

PumpEnd PumpUntil(WaitableEvent* done, WaitableEvent* stop, Clock::Duration timeout, Clock& clock) {
  WindowSystem* ws = WindowSystem::Current();
  if (ws && &ws->clock() == &clock)
    return PumpUntil(done, stop, timeout);
  const Clock::TimePoint deadline = clock.Now() + timeout;
  std::vector<int> wake_fds;
  for (const WaitableEvent* e : {done, stop}) {
    if (e)
      wake_fds.push_back(e->fd());
  }
  for (;;) {
    if (stop && stop->IsSet())
      return PumpEnd::kStopped;
    if (done && done->TryConsume())
      return PumpEnd::kEvent;
    if (ws) {
      if (!DispatchWaiting(*ws))
        return PumpEnd::kQuit;
      if (stop && stop->IsSet())
        return PumpEnd::kStopped;
      if (done && done->TryConsume())
        return PumpEnd::kEvent;
    }
    const Clock::TimePoint now = clock.Now();
    if (now >= deadline)
      return PumpEnd::kTimeout;
    // Without a window system nothing needs looking at until the time-out or an event.
    const Clock::Duration left = deadline - now;
    clock.SleepUnlessWoken(ws ? std::min(left, kForeignClockSlice) : left, wake_fds);
  }
}

PumpEnd PumpedPause(Clock& clock, Clock::Duration length, WaitableEvent* stop) {
  return PumpUntil(nullptr, stop, length, clock);
}

bool WaitPumping(WaitableEvent& done, Clock::Duration timeout, Clock& clock) {
  const Clock::TimePoint deadline = clock.Now() + timeout;
  switch (PumpUntil(&done, nullptr, timeout, clock)) {
    case PumpEnd::kEvent:
      return true;
    case PumpEnd::kTimeout:
      return false;
    case PumpEnd::kQuit:
    case PumpEnd::kStopped:
      break;
  }
  const Clock::TimePoint now = clock.Now();
  return now < deadline ? done.WaitFor(clock, deadline - now) : done.TryConsume();
}

}  // namespace velmora::platform
