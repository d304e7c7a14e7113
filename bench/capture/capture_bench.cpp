// Capture throughput at 1920x1080 under a private Xvfb: a full-screen change and a small moving
// rectangle per frame (drawing through the X server included), the small rectangle again while
// another client keeps the X server busy, and the CPU an idle screen costs.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/capture/grabbr.h"
#include "tests/support/thread_times.h"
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
  long Markers() {
    std::lock_guard lock(mutex);
    return markers;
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

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's thread with the given name; negative when there is none.
double ThreadCpuSeconds(const std::string& name) {
  for (const auto& thread : velmora::testing::ThisProcessThreads()) {
    if (thread.name == name)
      return thread.run_ms / 1e3;
  }
  return -1;
}

// Another client that keeps the X server busy with full-screen copies between two pixmaps (no
// damage on the screen), so that every request of the capture waits behind one of them.
class BusyServer {
 public:
  BusyServer() {
    display_ = XOpenDisplay(nullptr);
    if (!display_)
      return;
    const Window root = DefaultRootWindow(display_);
    const unsigned depth = unsigned(DefaultDepth(display_, DefaultScreen(display_)));
    from_ = XCreatePixmap(display_, root, kWidth, kHeight, depth);
    to_ = XCreatePixmap(display_, root, kWidth, kHeight, depth);
    gc_ = XCreateGC(display_, from_, 0, nullptr);
    thread_ = std::thread([this] {
      while (!stop_) {
        XCopyArea(display_, from_, to_, gc_, 0, 0, kWidth, kHeight, 0, 0);
        XSync(display_, False);
      }
    });
  }
  ~BusyServer() {
    if (!display_)
      return;
    stop_ = true;
    thread_.join();
    XFreeGC(display_, gc_);
    XFreePixmap(display_, from_);
    XFreePixmap(display_, to_);
    XCloseDisplay(display_);
  }

 private:
  Display* display_ = nullptr;
  Pixmap from_ = 0, to_ = 0;
  GC gc_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// max_fps 0 lifts the cap: a frame is grabbed as soon as a change is reported.
std::unique_ptr<CGrabbr> StartCapture(FrameCounter& counter, int max_frame_time,
                                      int max_fps = 1000) {
  auto grabbr = std::make_unique<CGrabbr>();
  grabbr->SetCursorMode(false);
  grabbr->SetMaxFPS(max_fps);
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
  const double cpu_before = ProcessCpuSeconds();
  unsigned long colour = 0x102030;
  for (auto _ : state) {
    const long seen = counter.Frames();
    screen.Fill(0, 0, kWidth, kHeight, colour += 0x010101);
    if (!counter.WaitBeyond(seen))
      state.SkipWithError("no frame");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(counter.bytes - bytes_before);
  state.counters["cpu_ms_per_frame"] =
      1000.0 * (ProcessCpuSeconds() - cpu_before) / double(state.iterations());
  grabbr->Close();
}
BENCHMARK(BM_FullScreenChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void SmallMovingRect(benchmark::State& state, bool busy_server, int max_fps) {
  Screen screen;
  FrameCounter counter;
  auto grabbr = screen.ok() ? StartCapture(counter, 0, max_fps) : nullptr;
  if (!grabbr) {
    state.SkipWithError("no display");
    return;
  }
  std::unique_ptr<BusyServer> busy;
  if (busy_server)
    busy = std::make_unique<BusyServer>();
  const long bytes_before = counter.bytes;
  const double cpu_before = ProcessCpuSeconds();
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
  if (!busy_server)  // the busy client's own CPU would count too
    state.counters["cpu_ms_per_frame"] =
        1000.0 * (ProcessCpuSeconds() - cpu_before) / double(state.iterations());
  busy.reset();
  grabbr->Close();
}

void BM_SmallMovingRect(benchmark::State& state) {
  SmallMovingRect(state, false, 1000);
}
BENCHMARK(BM_SmallMovingRect)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each round trip of the capture waits behind one of the other client's copies; the frame-rate
// cap is lifted, so the time per frame is the time from the drawing to the delivered block.
void BM_SmallMovingRectBusyServer(benchmark::State& state) {
  SmallMovingRect(state, true, 0);
}
BENCHMARK(BM_SmallMovingRectBusyServer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An unchanging screen: the capture thread sleeps until a marker is due (every 250 ms).
void BM_IdleScreenCpu(benchmark::State& state) {
  Screen screen;
  FrameCounter counter;
  auto grabbr = screen.ok() ? StartCapture(counter, 250) : nullptr;
  if (!grabbr) {
    state.SkipWithError("no display");
    return;
  }
  double cpu = 0, thread_cpu = 0, wall = 0;
  const long markers_before = counter.Markers();
  for (auto _ : state) {
    const double cpu_before = ProcessCpuSeconds();
    const double thread_before = ThreadCpuSeconds("vm-capture");
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu += ProcessCpuSeconds() - cpu_before;
    thread_cpu += ThreadCpuSeconds("vm-capture") - thread_before;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_ms_per_s"] = 1000.0 * cpu / wall;
  if (ThreadCpuSeconds("vm-capture") >= 0)
    state.counters["capture_thread_ms_per_s"] = 1000.0 * thread_cpu / wall;
  state.counters["markers_per_s"] = double(counter.Markers() - markers_before) / wall;
  grabbr->Close();
}
BENCHMARK(BM_IdleScreenCpu)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
