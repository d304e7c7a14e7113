// A headless window system on a manual clock, and a window that records what it receives.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"

namespace velmora::platform::testing {

// Time stands still here until a test calls Advance, so timers come due at exact moments rather
// than by real waiting.
class HeadlessUi {
 public:
  HeadlessUi() {
    // The pointer is kept before the move: the window system then owns the backend, and backend()
    // is valid only as long as system_ lives.
    auto backend = std::make_unique<HeadlessBackend>(Size{1280, 720});
    backend_ = backend.get();
    system_ = std::make_unique<WindowSystem>(std::move(backend), clock_);
  }
  ManualClock& clock() { return clock_; }
  HeadlessBackend& backend() { return *backend_; }
  WindowSystem& system() { return *system_; }
  // Dispatches everything that is waiting.
  void Pump() { PumpWaitingMessages(PumpFilter::kAll); }
  void Advance(int ms) {
    // The clock moves first, so whatever the step makes due is already waiting when Pump runs. The
    // whole step is taken at once: Advance(100) is one jump and one pump.
    clock_.Advance(std::chrono::milliseconds(ms));
    Pump();
  }

 private:
  // Declared before system_, which is given this clock: members are destroyed in reverse order, so
  // the window system goes first.
  ManualClock clock_;
  HeadlessBackend* backend_;
  std::unique_ptr<WindowSystem> system_;
};

struct Received {
  uint32_t message;
  WParam w;
  LParam l;
};

class RecordingWindow : public Window {
 public:
  using Handler = std::function<std::optional<LResult>(uint32_t, WParam, LParam)>;
  // Destroyed here and not left to the base class, while the recorder and this WindowProc still
  // exist for messages sent on the way down.
  ~RecordingWindow() override { Destroy(); }

  LResult WindowProc(uint32_t message, WParam w, LParam l) override {
    {
      // The lock ends before the handler runs. A handler may therefore call Of, or send this
      // window another message, without locking the same mutex twice.
      std::lock_guard lock(mutex_);
      received_.push_back({message, w, l});
    }
    if (handler) {
      // An empty result means the handler passes: the message goes on to DefWindowProc. It has
      // been recorded either way.
      if (auto r = handler(message, w, l))
        return *r;
    }
    return DefWindowProc(message, w, l);
  }

  // The messages received with one of the given numbers, in order.
  std::vector<Received> Of(std::initializer_list<uint32_t> messages) {
    std::lock_guard lock(mutex_);
    std::vector<Received> out;
    for (const Received& r : received_) {
      // A number given twice in the list yields its messages twice.
      for (uint32_t m : messages) {
        if (r.message == m)
          out.push_back(r);
      }
    }
    return out;
  }
  std::vector<uint32_t> Numbers(std::initializer_list<uint32_t> messages) {
    std::vector<uint32_t> out;
    for (const Received& r : Of(messages))
      out.push_back(r.message);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
  }

  Handler handler;

 private:
  std::mutex mutex_;
  std::vector<Received> received_;
};

inline CreateParams TopLevel(Rect rect, std::string class_name = "Test", std::string title = "") {
  CreateParams p;
  p.class_name = std::move(class_name);
  p.title = std::move(title);
  p.rect = rect;
  p.style = WS_POPUP | WS_VISIBLE;
  return p;
}

inline CreateParams Child(Hwnd parent, Rect rect, int id = 0) {
  CreateParams p;
  p.class_name = "Element";
  p.rect = rect;
  p.parent = parent;
  p.id = id;
  p.style = WS_CHILD | WS_VISIBLE;
  return p;
}

}  // namespace velmora::platform::testing
