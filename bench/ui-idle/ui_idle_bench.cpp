// An open window on an idle X display: a private Xvfb, the X11 backend, one visible top-level
// window painted once, its thread in the message loop, nothing happening. Every thread's CPU time
// and the number of times it was scheduled (from /proc/self/task/*/schedstat) are sampled over a
// few seconds and summed by thread name. Counters: "<name>_ms_per_s" and "<name>_wakes_per_s"
// ("vm-ui" the window's thread, "vm-ui-events" the backend's event thread, "unnamed" the rest)
// and the sums over all threads. The argument is the interval of a timer the window runs
// (0: none), as a window showing a clock would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/core/thread_name.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"
#include "platform/ui/x11_backend.h"
#include "tests/support/thread_times.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using namespace velmora::platform;

constexpr auto kSettle = 1s;
constexpr auto kWindow = 5s;

class IdleWindow : public Window {
 public:
  ~IdleWindow() override { Destroy(); }
  LResult WindowProc(uint32_t message, WParam w, LParam l) override {
    if (message == WM_PAINT) {
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas())
        c->FillRect({0, 0, 10000, 10000}, 0xFF3060A0);
      return 0;
    }
    if (message == WM_TIMER)
      return 0;
    return DefWindowProc(message, w, l);
  }
};

void BM_IdleWindow(benchmark::State& state) {
  const uint32_t timer_ms = static_cast<uint32_t>(state.range(0));
  const std::string display = velmora::testing::SharedXvfbDisplay();
  if (display.empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  auto backend = X11Backend::Open(display);
  if (!backend) {
    state.SkipWithError("the display does not open");
    return;
  }
  WindowSystem system(std::move(backend), RealClock::Instance());
  std::promise<Hwnd> created;
  std::thread ui([&] {
    NameCurrentThread("vm-ui");
    IdleWindow window;
    CreateParams p;
    p.class_name = "IdleBench";
    p.title = "Idle";
    p.rect = Rect::FromXywh(100, 100, 640, 400);
    p.style = WS_POPUP | WS_VISIBLE;
    window.Create(p);
    if (timer_ms)
      SetTimer(window.hwnd(), 1, timer_ms);
    created.set_value(window.hwnd());
    RunMessageLoop();
  });
  const Hwnd hwnd = created.get_future().get();
  std::this_thread::sleep_for(kSettle);

  for (auto _ : state) {
    const auto before = velmora::testing::SampleOtherThreads();
    std::this_thread::sleep_for(kWindow);
    const double seconds = std::chrono::duration<double>(kWindow).count();
    const auto after = velmora::testing::SampleOtherThreads();
    for (const auto& [name, use] : velmora::testing::UseByName(before, after, seconds)) {
      state.counters[name + "_ms_per_s"] = use.run_ms / seconds;
      state.counters[name + "_wakes_per_s"] = use.slices / seconds;
    }
  }
  PostTask(hwnd, [] { PostQuitMessage(0); });
  ui.join();
}

BENCHMARK(BM_IdleWindow)
    ->ArgName("timer_ms")
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
