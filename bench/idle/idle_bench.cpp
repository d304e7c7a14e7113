// The sender on an unchanged screen: the image stream of a private Xvfb display (1920x1080) and a
// control connection with its keep-alive, both to the test receiver, which runs as a program of
// its own so that this process holds only the sender's threads. Once the first frame and its
// refinement are through, nothing is drawn; every thread's CPU time and the number of times it was
// scheduled (from /proc/self/task/*/schedstat) are sampled over a few seconds and summed by
// thread name. Counters: "<name>_ms_per_s" and "<name>_wakes_per_s" per name ("unnamed" for
// threads that gave themselves no name), the sums over all threads, and the image blocks sent.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXSClient/IBClient.h"
#include "platform/core/program_folder.h"
#include "tests/support/thread_times.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kSettle = 2500ms;  // the first frame's refinement goes out after 1.1 s
constexpr auto kWindow = 5s;

// The test receiver program, stopped and reaped when this goes.
class ReceiverProcess {
 public:
  ReceiverProcess() {
    int out[2];
    if (pipe(out) != 0)
      return;
    const std::string program = (velmora::platform::ProgramFolder() / "velmora-test-receiver");
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    std::vector<std::string> args = {program, "--no-discovery", "--quiet", "--screen", size};
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      pid_ = 0;
      close(out[0]);
      return;
    }
    output_ = fdopen(out[0], "r");
    char line[512];
    while (output_ && std::fgets(line, sizeof line, output_)) {
      unsigned control = 0, image = 0;
      if (const char* at = std::strstr(line, "control port");
          at && std::sscanf(at, "control port %u image port %u", &control, &image) == 2) {
        control_port_ = static_cast<uint16_t>(control);
        image_port_ = static_cast<uint16_t>(image);
        break;
      }
    }
  }
  ~ReceiverProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (output_)
      std::fclose(output_);
  }
  bool ok() const { return image_port_ != 0; }
  uint16_t control_port() const { return control_port_; }
  uint16_t image_port() const { return image_port_; }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  uint16_t control_port_ = 0;
  uint16_t image_port_ = 0;
};

void BM_IdleSender(benchmark::State& state) {
  const int coding = static_cast<int>(state.range(0));
  if (velmora::testing::SharedXvfbDisplay().empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  ReceiverProcess receiver;
  if (!receiver.ok()) {
    state.SkipWithError("no test receiver");
    return;
  }
  CmdClient control;
  if (control.OpenConnect("127.0.0.1", {receiver.control_port()}, 5) != 0) {
    state.SkipWithError("no control connection");
    return;
  }
  auto image = std::make_unique<IBClient>();
  image->SetWaitHandshake(true);
  if (image->OpenConnect("127.0.0.1", {receiver.image_port()}) != 0) {
    state.SkipWithError("no image connection");
    return;
  }
  image->SetCursorMode(false);
  if (image->Start(kWidth, kHeight, 32, 0x80, coding, false, 1.0f, 1, 0, 0) != 0) {
    state.SkipWithError(image->GetErrorText().c_str());
    return;
  }
  const auto first_deadline = std::chrono::steady_clock::now() + 10s;
  while (image->LastAcknowledged() == 0 && std::chrono::steady_clock::now() < first_deadline)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(kSettle);

  for (auto _ : state) {
    const uint32_t blocks_before = image->LastSequence();
    const auto before = velmora::testing::SampleOtherThreads();
    std::this_thread::sleep_for(kWindow);
    const double seconds = std::chrono::duration<double>(kWindow).count();
    const auto after = velmora::testing::SampleOtherThreads();
    for (const auto& [name, use] : velmora::testing::UseByName(before, after, seconds)) {
      state.counters[name + "_ms_per_s"] = use.run_ms / seconds;
      state.counters[name + "_wakes_per_s"] = use.slices / seconds;
    }
    state.counters["blocks_per_s"] = (image->LastSequence() - blocks_before) / seconds;
  }
  image.reset();
  control.CloseConnect();
}

BENCHMARK(BM_IdleSender)
    ->ArgName("coding")
    ->Arg(IB_CODING_JPEG)
    ->Arg(IB_CODING_H264)
    ->Arg(IB_CODING_LZO)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
