#include "tests/support/thread_times.h"

#include <filesystem>
#include <fstream>

namespace velmora::testing {

std::vector<ThreadTimes> ThisProcessThreads() {
  std::vector<ThreadTimes> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ThreadTimes times;
    times.tid = std::stoi(task.path().filename().string());
    std::getline(std::ifstream(task.path() / "comm"), times.name);
    // schedstat: nanoseconds on a CPU, nanoseconds waiting to run, times scheduled.
    double run_ns = 0, wait_ns = 0;
    std::ifstream(task.path() / "schedstat") >> run_ns >> wait_ns >> times.slices;
    times.run_ms = run_ns / 1e6;
    threads.push_back(std::move(times));
  }
  return threads;
}

}  // namespace velmora::testing
