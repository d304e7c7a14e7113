// End to end on loopback at 1920x1080: the screen of a private Xvfb display captured, encoded and
// sent by the image stream to the test receiver, which decodes every block onto its canvas.
// Frames per second while the whole screen keeps changing (at the default cap of 30 and with the
// cap lifted), capture-to-paste latency for a full-screen and a small change, the sender's CPU
// per delivered frame, bytes per frame, the CPU of an idle screen; and, in the same run,
// ffmpeg's x11grab encoding MJPEG on the same display for comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "tests/codec/test_images.h"
#include "tests/support/thread_times.h"
#include "tests/support/xvfb.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

// Xlib last: its None, Bool and Status macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kJpegQuality = 85;
// ffmpeg's MJPEG scale (2 best .. 31) closest to JPEG quality 85.
constexpr int kFfmpegMjpegScale = 3;
constexpr auto kRunTime = 3s;

double CpuMs(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ProcessCpuMs() {
  return CpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// CPU time of the test receiver's threads (named "rx-..."): its connection, decoding and
// acknowledging threads.
double ReceiverThreadsCpuMs() {
  double ms = 0;
  for (const auto& thread : velmora::testing::ThisProcessThreads()) {
    if (thread.name.rfind("rx-", 0) == 0)
      ms += thread.run_ms;
  }
  return ms;
}

// Draws on the display: two desktop pictures kept in pixmaps, copied by the X server.
class Screen {
 public:
  Screen() {
    velmora::testing::SharedXvfbDisplay();
    display_ = XOpenDisplay(nullptr);
    if (!display_)
      return;
    root_ = DefaultRootWindow(display_);
    gc_ = XCreateGC(display_, root_, 0, nullptr);
    for (int i = 0; i < 2; ++i) {
      auto pixels = velmora::testing::MakeDesktopImage(kWidth, kHeight, i * 7);
      pixmaps_[i] = XCreatePixmap(display_, root_, kWidth, kHeight, 24);
      XImage* image =
          XCreateImage(display_, DefaultVisual(display_, 0), 24, ZPixmap, 0,
                       reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, kWidth * 4);
      XPutImage(display_, pixmaps_[i], gc_, image, 0, 0, 0, 0, kWidth, kHeight);
      image->data = nullptr;
      XDestroyImage(image);
    }
    Whole(0);
  }
  ~Screen() {
    if (display_) {
      XFreePixmap(display_, pixmaps_[0]);
      XFreePixmap(display_, pixmaps_[1]);
      XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }
  bool ok() const { return display_ != nullptr; }
  void Whole(int which) { Copy(which, 0, 0, kWidth, kHeight); }
  // A 64x64 change in the middle of the screen.
  void Small(int which) { Copy(which, 928, 508, 64, 64); }

 private:
  void Copy(int which, int x, int y, int w, int h) {
    XCopyArea(display_, pixmaps_[which & 1], root_, gc_, x, y, unsigned(w), unsigned(h), x, y);
    XSync(display_, False);
  }
  Display* display_ = nullptr;
  Window root_ = 0;
  GC gc_ = nullptr;
  Pixmap pixmaps_[2] = {0, 0};
};

// The test receiver with its image side; remembers when each frame's last block was pasted.
class Receiver {
 public:
  Receiver() : receiver_(Config()) {
    image_.SetBlockObserver([this](const velmora::receiver::BlockResult& block) {
      std::lock_guard lock(mutex_);
      pasted_.push_back({Clock::now(), block.header.y1, block.header.y2,
                         block.trailer.fsn == block.trailer.ftot});
    });
    receiver_.SetImageConnectionHandler(image_.Handler());
    receiver_.Start();
  }
  ~Receiver() {
    image_.Stop();
    receiver_.Stop();
  }
  uint16_t port() const { return receiver_.image_port(); }
  velmora::test_receiver::ImageStreamServer& image() { return image_; }
  double receiver_cpu_ms() { return ReceiverThreadsCpuMs(); }
  // Time of the first frame-ending block pasted after `since` that reaches row y2.
  bool WaitPasted(Clock::time_point since, int y2, Clock::time_point* when) {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        for (const auto& p : pasted_) {
          if (p.when >= since && p.frame_end && p.y2 >= y2) {
            *when = p.when;
            return true;
          }
        }
      }
      std::this_thread::sleep_for(200us);
    }
    return false;
  }
  void Forget() {
    std::lock_guard lock(mutex_);
    pasted_.clear();
  }

 private:
  static velmora::test_receiver::ReceiverConfig Config() {
    velmora::test_receiver::ReceiverConfig config;
    config.discovery = false;
    config.width = kWidth;
    config.height = kHeight;
    return config;
  }
  struct Pasted {
    Clock::time_point when;
    int y1, y2;
    bool frame_end;
  };
  velmora::test_receiver::ImageStreamServer image_{kWidth, kHeight};
  velmora::test_receiver::TestReceiver receiver_;
  std::mutex mutex_;
  std::vector<Pasted> pasted_;
};

// Keeps the whole screen changing from a thread of its own: as fast as the X server draws, or,
// when `captured` is given, with the next change drawn as soon as the capture has taken the last
// one (every captured frame is a full-screen change, and the X server spends no time on changes
// nobody grabs).
class Changer {
 public:
  explicit Changer(Screen& screen, std::function<uint32_t()> captured = {}) {
    thread_ = std::thread([this, &screen, captured] {
      pthread_setname_np(pthread_self(), "bench-changer");
      for (int i = 0; !stop_; ++i) {
        const uint32_t before = captured ? captured() : 0;
        screen.Whole(i);
        while (captured && captured() == before && !stop_)
          std::this_thread::sleep_for(100us);
      }
      cpu_ms_ = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    });
  }
  double Stop() {
    stop_ = true;
    thread_.join();
    return cpu_ms_;
  }

 private:
  std::atomic<bool> stop_{false};
  double cpu_ms_ = 0;
  std::thread thread_;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

struct FfmpegRun {
  double fps = 0;
  double cpu_ms_per_frame = 0;
  double bytes_per_frame = 0;  // of its MJPEG stream, to compare the quality of the two codings
};

// ffmpeg grabbing the same display and encoding MJPEG while the screen keeps changing.
FfmpegRun RunFfmpeg(Screen& screen, int frame_rate) {
  const std::string display = velmora::testing::SharedXvfbDisplay();
  const std::string log = "/tmp/velmora-stream-bench-ffmpeg-" + std::to_string(getpid()) + ".log";
  const std::string seconds = std::to_string(std::chrono::seconds(kRunTime).count());
  const std::string rate = std::to_string(frame_rate);
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string scale = std::to_string(kFfmpegMjpegScale);
  std::vector<std::string> args = {"ffmpeg", "-nostdin",   "-hide_banner", "-loglevel",
                                   "info",   "-f",         "x11grab",      "-draw_mouse",
                                   "0",      "-framerate", rate,           "-video_size",
                                   size,     "-i",         display,        "-t",
                                   seconds,  "-c:v",       "mjpeg",        "-q:v",
                                   scale,    "-pix_fmt",   "yuvj420p",     "-f",
                                   "null",   "-"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  FfmpegRun run;
  const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return run;
  Changer changer(screen);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  changer.Stop();
  // The last "frame=" of ffmpeg's progress lines, and the closing statistics
  // ("video:365kB audio:0kB ...", in units of 1024 bytes).
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long frames = 0;
  double video_kib = 0;
  for (size_t at = text.find("frame="); at != std::string::npos; at = text.find("frame=", at + 6))
    frames = std::max(frames, std::strtol(text.c_str() + at + 6, nullptr, 10));
  if (const size_t at = text.rfind("video:"); at != std::string::npos)
    video_kib = std::strtod(text.c_str() + at + 6, nullptr);
  std::remove(log.c_str());
  const double cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
                     usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
  run.fps = double(frames) / double(std::chrono::seconds(kRunTime).count());
  run.cpu_ms_per_frame = frames ? cpu / double(frames) : 0;
  run.bytes_per_frame = frames ? video_kib * 1024 / double(frames) : 0;
  return run;
}

void BM_Stream(benchmark::State& state) {
  const int coding = int(state.range(0));
  const int max_fps = int(state.range(1));
  Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  Receiver receiver;
  auto client = std::make_unique<IBClient>();
  client->SetWaitHandshake(true);
  if (client->OpenConnect("127.0.0.1", {receiver.port()}) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  client->SetCursorMode(false);
  client->SetJpegQuality(kJpegQuality);
  client->SetMaxFPS(max_fps);
  // For analysis only: VELMORA_BENCH_ACK_WINDOW sets the acknowledgement window (default 4).
  if (const char* window = std::getenv("VELMORA_BENCH_ACK_WINDOW"))
    client->SetAckWindow(std::atoi(window));
  if (client->Start(kWidth, kHeight, 32, 0x80, coding, false, 1.0f, 1, 0, 0) != 0) {
    state.SkipWithError(client->GetErrorText().c_str());
    return;
  }
  receiver.image().WaitFor([&] { return receiver.image().BlockCount() > 0; }, 10s);

  for (auto _ : state) {
    // Throughput with the whole screen changing all the time: drawn as fast as the X server
    // draws (the same load ffmpeg meets below), then one change per captured frame.
    struct Throughput {
      double fps = 0, cpu_ms_per_frame = 0, bytes_per_frame = 0;
    };
    const auto measure = [&](bool paced) {
      const uint32_t captured_before = client->GetCapturedFrameCount();
      const double bytes_before = client->GetSentBytes();
      const double cpu_before = ProcessCpuMs();
      const double receiver_before = receiver.receiver_cpu_ms();
      const auto start = Clock::now();
      Changer changer(
          screen, paced ? std::function<uint32_t()>([&] { return client->GetCapturedFrameCount(); })
                        : std::function<uint32_t()>());
      std::this_thread::sleep_for(kRunTime);
      const double changer_cpu = changer.Stop();
      receiver.image().WaitFor(
          [&] { return receiver.image().LastSequence() == client->LastSequence(); }, 10s);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // Frames captured, all of whose blocks the receiver has pasted by now (an LZO frame's strips
      // each carry the frame's own block numbers, so frame ends seen there are not frames).
      const double frames = double(client->GetCapturedFrameCount() - captured_before);
      const double sender_cpu = ProcessCpuMs() - cpu_before -
                                (receiver.receiver_cpu_ms() - receiver_before) - changer_cpu;
      Throughput t;
      t.fps = frames / seconds;
      t.cpu_ms_per_frame = frames ? sender_cpu / frames : 0;
      t.bytes_per_frame = frames ? (client->GetSentBytes() - bytes_before) / frames : 0;
      return t;
    };
    const Throughput hammered = measure(false);
    state.counters["fps"] = hammered.fps;
    state.counters["cpu_ms_per_frame"] = hammered.cpu_ms_per_frame;
    state.counters["bytes_per_frame"] = hammered.bytes_per_frame;
    const Throughput paced = measure(true);
    state.counters["paced_fps"] = paced.fps;
    state.counters["paced_cpu_ms_per_frame"] = paced.cpu_ms_per_frame;

    // Latency of one change at a time.
    for (const bool whole : {true, false}) {
      std::vector<double> latencies;
      for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(40ms);
        receiver.Forget();
        const auto t0 = Clock::now();
        whole ? screen.Whole(i + 1) : screen.Small(i + 1);
        Clock::time_point pasted;
        if (receiver.WaitPasted(t0, whole ? kHeight - 1 : 508 + 63, &pasted))
          latencies.push_back(std::chrono::duration<double, std::milli>(pasted - t0).count());
      }
      const std::string name = whole ? "full" : "small";
      state.counters[name + "_p50_ms"] = Percentile(latencies, 0.5);
      state.counters[name + "_p99_ms"] = Percentile(latencies, 0.99);
    }

    // An idle screen, once the JPEG refinement of the last change is through.
    std::this_thread::sleep_for(1500ms);
    const double idle_before = ProcessCpuMs() - receiver.receiver_cpu_ms();
    std::this_thread::sleep_for(2s);
    state.counters["idle_cpu_ms_per_s"] =
        (ProcessCpuMs() - receiver.receiver_cpu_ms() - idle_before) / 2.0;

    // ffmpeg on the same display at the same cap, with our stream stopped.
    client->Stop(false);
    if (coding == IB_CODING_JPEG) {
      const FfmpegRun ffmpeg = RunFfmpeg(screen, max_fps > 60 ? 1000 : max_fps);
      state.counters["ffmpeg_fps"] = ffmpeg.fps;
      state.counters["ffmpeg_cpu_ms_per_frame"] = ffmpeg.cpu_ms_per_frame;
      state.counters["ffmpeg_bytes_per_frame"] = ffmpeg.bytes_per_frame;
      if (ffmpeg.fps > 0) {
        state.counters["fps_ratio"] = hammered.fps / ffmpeg.fps;
        state.counters["cpu_ratio"] = hammered.cpu_ms_per_frame / ffmpeg.cpu_ms_per_frame;
      }
    }
  }
  client.reset();
}

// coding, maximum frames per second (1000: the cap lifted)
BENCHMARK(BM_Stream)
    ->ArgNames({"coding", "max_fps"})
    ->Args({IB_CODING_JPEG, 30})
    ->Args({IB_CODING_JPEG, 1000})
    ->Args({IB_CODING_H264, 30})
    ->Args({IB_CODING_H264, 1000})
    ->Args({IB_CODING_LZO, 30})
    ->Args({IB_CODING_LZO, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
