// main_program_soak [--minutes N] [--restart-seconds S] [--down-seconds D]: Velmora3 on a display
// of its own, logged in through its dialogs and projecting full screen (the full-screen button)
// to a test receiver that is stopped every S seconds (default 60) and started again D seconds
// later (default 2), for N minutes (default 10), while the screen keeps changing. Prints the
// program's resident memory, open descriptors and threads at every restart, at the start and at the
// end, the reconnections that succeeded and the image blocks the receivers got.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/system/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"
#include "tools/desktop-driver/presenter_steps.h"
#include "tools/desktop-driver/receiver_ports.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

namespace {

namespace vp = velmora::platform;
namespace dd = velmora::desktop_driver;
namespace tr = velmora::test_receiver;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ProcessFigures {
  long rss_kb = -1;
  long descriptors = -1;
  long threads = -1;
};

ProcessFigures FiguresOf(pid_t pid) {
  ProcessFigures f;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:")
      status >> f.rss_kb;
    else if (key == "Threads:")
      status >> f.threads;
  }
  std::error_code error;
  f.descriptors = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++f.descriptors;
  return f;
}

// One life of the test receiver: the control side and the image side.
struct Receiver {
  Receiver(const tr::ReceiverConfig& config) : control(config), image(config.width, config.height) {
    control.SetImageConnectionHandler(image.Handler());
  }
  size_t AcceptedLogins() {
    size_t n = 0;
    for (const auto& login : control.Logins())
      n += login.accepted ? 1 : 0;
    return n;
  }
  tr::TestReceiver control;
  tr::ImageStreamServer image;
};

// Keeps the screen changing: a square crossing the root window in changing colours.
class ScreenChanger {
 public:
  explicit ScreenChanger(const std::string& display) : display_(display) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ScreenChanger() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d)
      return;
    const Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, nullptr);
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    for (unsigned long i = 0; !stop_; ++i) {
      XSetForeground(d, gc, (i * 0x10305) & 0xFFFFFF);
      XFillRectangle(d, root, gc, static_cast<int>((i * 37) % (w - 200)),
                     static_cast<int>((i * 23) % (h - 200)), 200, 200);
      XSync(d, False);
      std::this_thread::sleep_for(100ms);
    }
    XFreeGC(d, gc);
    XCloseDisplay(d);
  }

  std::string display_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The main window's stop button.
constexpr int kStopButton = 10040;

// Requests that start the picture.
size_t StartRequests(tr::TestReceiver& control) {
  return control.CountFrames(tr::wire::kStartPlayImage) +
         control.CountFrames(tr::wire::kStartPlayAckImage);
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "main_program_soak: %s\n", what.c_str());
  return 1;
}

template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!done() && Clock::now() < end)
    std::this_thread::sleep_for(100ms);
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int minutes = 10, restart_s = 60, down_s = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--minutes")
      minutes = std::max(1, std::atoi(argv[i + 1]));
    else if (arg == "--restart-seconds")
      restart_s = std::max(20, std::atoi(argv[i + 1]));
    else if (arg == "--down-seconds")
      down_s = std::max(1, std::atoi(argv[i + 1]));
    else
      return Fail("unknown option " + arg +
                  " (--minutes N, --restart-seconds S, --down-seconds D)");
  }

  if (down_s * 2 > restart_s)
    return Fail("--down-seconds must be at most half of --restart-seconds");

  auto xvfb = velmora::testing::XvfbDisplay::Start(1280, 720);
  if (!xvfb)
    return Fail("Xvfb cannot start");
  auto desk = dd::XDesktopDriver::Open(xvfb->name());
  if (!desk)
    return Fail("no XTest on " + xvfb->name());
  velmora::testing::TempDir home;
  std::filesystem::create_directories(home.path() / "run");
  std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("DISPLAY", xvfb->name().c_str(), 1);
  // The program keeps its settings in its working folder: a folder of this run.
  std::filesystem::current_path(home.path());

  dd::ReceiverPortsLock ports;
  if (!ports.held())
    return Fail("cannot take the receiver ports' lock");
  tr::ReceiverConfig config;
  config.control_port = dd::kReceiverControlPort;
  config.discovery_port = dd::kReceiverDiscoveryPort;
  config.login_code = std::to_string(std::random_device()() % 9000 + 1000);
  config.width = 1280;
  config.height = 720;
  auto receiver = std::make_unique<Receiver>(config);
  if (receiver->control.Start() != 0)
    return Fail("the receiver's ports are taken");

  pid_t program = 0;
  if (vp::SpawnProcess(VELMORA3_PATH, {}, &program) != 0)
    return Fail("Velmora3 cannot start");
  struct Ender {
    pid_t pid;
    ~Ender() {
      if (pid > 0)
        vp::TerminateProcess(pid, vp::Clock::Duration(10'000), vp::RealClock::Instance());
    }
  } ender{program};
  if (auto error = dd::LogInThroughDialogs(*desk, config.login_code); !error.empty())
    return Fail("log-in: " + error);
  if (!WaitUntil([&] { return receiver->AcceptedLogins() == 1; }, 20s))
    return Fail("the receiver saw no login");
  // A free receiver gets the picture as soon as the login is through; the presenter stops it
  // and projects with the full-screen button.
  Receiver& first = *receiver;
  if (first.image.WaitFor([&] { return first.image.BlockCount() > 0; }, 10s)) {
    const size_t stops = first.control.CountFrames(tr::wire::kStopPlayImage);
    if (auto error = dd::ClickInMainWindow(*desk, kStopButton); !error.empty())
      return Fail("stop: " + error);
    if (!WaitUntil([&] { return first.control.CountFrames(tr::wire::kStopPlayImage) > stops; },
                   10s))
      return Fail("the stop button sent the receiver no stop");
  }
  const size_t starts = StartRequests(first.control);
  const size_t blocks_before = first.image.BlockCount();
  if (auto error = dd::ClickInMainWindow(*desk, dd::kFullScreenButton); !error.empty())
    return Fail("full screen: " + error);
  if (!WaitUntil([&] { return StartRequests(first.control) > starts; }, 10s))
    return Fail("the full-screen button asked the receiver for no picture");
  if (!WaitUntil([&] { return first.image.BlockCount() > blocks_before; }, 10s))
    return Fail("the full-screen button started no picture: the receiver got no image block");

  ScreenChanger changer(xvfb->name());
  std::this_thread::sleep_for(5s);
  const ProcessFigures start = FiguresOf(program);
  size_t blocks = 0;
  int restarts = 0, reconnected = 0, projecting_again = 0;
  // The restarts keep to a grid of S seconds from the start, however long a reconnection takes.
  const auto began = Clock::now();
  const auto end = began + std::chrono::minutes(minutes);
  for (int k = 1; began + k * std::chrono::seconds(restart_s) < end; ++k) {
    std::this_thread::sleep_until(began + k * std::chrono::seconds(restart_s) -
                                  std::chrono::seconds(down_s));
    // Taken while projecting, a minute after the last reconnection: what a reconnection leaves
    // behind adds up here.
    const ProcessFigures before = FiguresOf(program);
    const size_t got = receiver->image.BlockCount();
    blocks += got;
    receiver.reset();  // stops the receiver: every connection of the program is cut
    std::this_thread::sleep_for(std::chrono::seconds(down_s));
    receiver = std::make_unique<Receiver>(config);
    if (receiver->control.Start() != 0)
      return Fail("the receiver cannot start again");
    ++restarts;
    // The reconnection logs in again within the interval, and the picture comes back.
    const auto restarted = Clock::now();
    const auto seconds_since = [&] {
      return std::chrono::duration<double>(Clock::now() - restarted).count();
    };
    double login_s = -1, picture_s = -1;
    if (WaitUntil([&] { return receiver->AcceptedLogins() >= 1; },
                  std::chrono::seconds(restart_s) - 15s)) {
      ++reconnected;
      login_s = seconds_since();
      if (WaitUntil([&] { return receiver->image.BlockCount() > 0; }, 10s)) {
        ++projecting_again;
        picture_s = seconds_since();
      }
    }
    std::printf(
        "restart %d: before it %ld kB, %ld descriptors, %ld threads, %zu blocks received; "
        "login after %.1f s, picture after %.1f s (-1: none)\n",
        restarts, before.rss_kb, before.descriptors, before.threads, got, login_s, picture_s);
    std::fflush(stdout);
  }
  std::this_thread::sleep_until(end);
  blocks += receiver->image.BlockCount();
  const ProcessFigures last = FiguresOf(program);

  std::printf("| figure | start | end |\n|---|---|---|\n");
  std::printf("| resident memory (kB) | %ld | %ld |\n", start.rss_kb, last.rss_kb);
  std::printf("| open descriptors | %ld | %ld |\n", start.descriptors, last.descriptors);
  std::printf("| threads | %ld | %ld |\n", start.threads, last.threads);
  std::printf("receiver restarts %d, reconnections %d, projecting again %d, image blocks %zu\n",
              restarts, reconnected, projecting_again, blocks);
  // The presenter's end: stop, then close the window; the program ends by itself.
  if (auto error = dd::ClickInMainWindow(*desk, kStopButton); !error.empty())
    return Fail("stop at the end: " + error);
  std::this_thread::sleep_for(1s);
  if (const auto window = desk->FindTopLevel(dd::kMainWindowTitle))
    desk->RequestClose(*window);
  if (!vp::WaitForProcessExit(program, vp::Clock::Duration(15'000), vp::RealClock::Instance()))
    return Fail("Velmora3 did not end after its window was closed");
  ender.pid = 0;
  return 0;
}
