// Capture throughput at 1920x1080 under a private Xvfb: a full-screen change and a small moving
// rectangle per frame (drawing through the X server included), and the CPU an idle screen costs.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/capture/grabbr.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Counts completed frames (the last block of each) and the bytes of their blocks.
struct FrameCounter {
  std::mutex mutex;
  std::condition_variable changed;
  long frames = 0;
  long markers = 0;
  long bytes = 0;

  static unsigned long Callback(IMAGE_BLOCK* block, void* user_data) {
    auto* self = static_cast<FrameCounter*>(user_data);
    std::lock_guard lock(self->mutex);
    if (block->y1 < 0) {
      ++self->markers;
    } else {
      self->bytes += block->size;
      if (block->fsn == block->ftot)
        ++self->frames;
    }
    self->changed.notify_all();
    return 0;
  }
  long Frames() {
    std::lock_guard lock(mutex);
    return frames;
  }
  bool WaitBeyond(long seen) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return frames > seen; });
  }
};

class Screen {
 public:
  Screen() {
    velmora::testing::SharedXvfbDisplay();
    display_ = XOpenDisplay(nullptr);
    if (!display_)
      return;
    root_ = DefaultRootWindow(display_);
    gc_ = XCreateGC(display_, root_, 0, nullptr);
    XSetSubwindowMode(display_, gc_, IncludeInferiors);
  }
  ~Screen() {
    if (!display_)
      return;
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  void Fill(int x, int y, int w, int h, unsigned long rgb) {
    XSetForeground(display_, gc_, rgb);
    XFillRectangle(display_, root_, gc_, x, y, unsigned(w), unsigned(h));
    XFlush(display_);
  }

 private:
  Display* display_ = nullptr;
  Window root_ = 0;
  GC gc_ = nullptr;
};

std::unique_ptr<CGrabbr> StartCapture(FrameCounter& counter, int max_frame_time) {
  auto grabbr = std::make_unique<CGrabbr>();
  grabbr->SetCursorMode(false);
  grabbr->SetMaxFPS(1000);
  grabbr->SetMaxFrameTime(max_frame_time);
  if (grabbr->Open(&FrameCounter::Callback, &counter, kWidth, kHeight) < 0 || !grabbr->Start())
    return nullptr;
  counter.WaitBeyond(0);  // the first, whole frame
  return grabbr;
}

void BM_FullScreenChange(benchmark::State& state) {
  Screen screen;
  FrameCounter counter;
  auto grabbr = screen.ok() ? StartCapture(counter, 0) : nullptr;
  if (!grabbr) {
    state.SkipWithError("no display");
    return;
  }
  const long bytes_before = counter.bytes;
  unsigned long colour = 0x102030;
  for (auto _ : state) {
    const long seen = counter.Frames();
    screen.Fill(0, 0, kWidth, kHeight, colour += 0x010101);
    if (!counter.WaitBeyond(seen))
      state.SkipWithError("no frame");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(counter.bytes - bytes_before);
  grabbr->Close();
}
BENCHMARK(BM_FullScreenChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallMovingRect(benchmark::State& state) {
  Screen screen;
  FrameCounter counter;
  auto grabbr = screen.ok() ? StartCapture(counter, 0) : nullptr;
  if (!grabbr) {
    state.SkipWithError("no display");
    return;
  }
  const long bytes_before = counter.bytes;
  int x = 0;
  for (auto _ : state) {
    const long seen = counter.Frames();
    screen.Fill(x, 500, 64, 64, 0x000000);
    x = (x + 8) % (kWidth - 64);
    screen.Fill(x, 500, 64, 64, 0xFFFFFF);
    if (!counter.WaitBeyond(seen))
      state.SkipWithError("no frame");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(counter.bytes - bytes_before);
  grabbr->Close();
}
BENCHMARK(BM_SmallMovingRect)->Unit(benchmark::kMicrosecond)->UseRealTime();

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// An unchanging screen: the capture thread sleeps until a marker is due (every 250 ms).
void BM_IdleScreenCpu(benchmark::State& state) {
  Screen screen;
  FrameCounter counter;
  auto grabbr = screen.ok() ? StartCapture(counter, 250) : nullptr;
  if (!grabbr) {
    state.SkipWithError("no display");
    return;
  }
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu_before = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu += ProcessCpuSeconds() - cpu_before;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_ms_per_s"] = 1000.0 * cpu / wall;
  state.counters["markers_per_s"] = double(counter.markers) / wall;
  grabbr->Close();
}
BENCHMARK(BM_IdleScreenCpu)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
