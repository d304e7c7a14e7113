/*
 * Reads per-thread CPU figures from /proc and turns two samples into use by thread name. A caller
 * takes SampleOtherThreads before and after the measured stretch and hands both to UseByName. The
 * figures are running totals, so only their difference describes that stretch.
 */
#include "tests/support/thread_times.h"

#include <unistd.h>

#include <cstdio>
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
    // A thread that ended after the listing leaves these values at zero.
    std::ifstream(task.path() / "schedstat") >> run_ns >> wait_ns >> times.slices;
    times.run_ms = run_ns / 1e6;
    threads.push_back(std::move(times));
  }
  return threads;
}

std::map<int, ThreadTimes> SampleOtherThreads() {
  std::map<int, ThreadTimes> samples;
  const int self = static_cast<int>(gettid());
  for (auto& thread : ThisProcessThreads()) {
    if (thread.tid != self)
      samples[thread.tid] = std::move(thread);
  }
  return samples;
}

std::map<std::string, ThreadTimes> UseByName(const std::map<int, ThreadTimes>& before,
                                             const std::map<int, ThreadTimes>& after,
                                             double seconds) {
  std::map<std::string, ThreadTimes> by_name;
  for (const auto& [tid, end] : after) {
    const auto start = before.find(tid);
    // A thread that began between the samples counts from zero; one that ended before the second
    // is left out. With 100 ms before and 250 ms after, 150 ms is added, and over 2 seconds 75
    // ms/s is printed.
    const double run_ms = end.run_ms - (start != before.end() ? start->second.run_ms : 0);
    const double slices = end.slices - (start != before.end() ? start->second.slices : 0);
    const std::string name = end.name.rfind("vm-", 0) == 0 ? end.name : "unnamed";
    // Each thread is added twice, so summing the whole map would count it double.
    for (const std::string& key : {name, std::string("all")}) {
      by_name[key].run_ms += run_ms;
      by_name[key].slices += slices;
    }
    std::fprintf(stderr, "  tid %d %-15s %7.3f ms/s %6.1f wakes/s\n", tid, end.name.c_str(),
                 run_ms / seconds, slices / seconds);
  }
  return by_name;
}

}  // namespace velmora::testing
