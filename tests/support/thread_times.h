// CPU time of each thread of this process, for benchmarks that tell the sender's threads from the
// test receiver's or their own by thread name.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora::testing {

struct ThreadTimes {
  int tid = 0;
  std::string name;   // as set with pthread_setname_np (at most 15 characters)
  double run_ms = 0;  // time on a CPU so far
  double slices = 0;  // times the thread was scheduled
};

// Every thread of this process, from /proc/self/task/*/comm and schedstat.
std::vector<ThreadTimes> ThisProcessThreads();

// The threads of this process but the calling one, by thread id.
std::map<int, ThreadTimes> SampleOtherThreads();

// What the threads used between two samples taken `seconds` apart, summed by thread name: "vm-"
// names as they are, any other as "unnamed", and every thread together as "all". Each thread's
// use per second goes to stderr.
std::map<std::string, ThreadTimes> UseByName(const std::map<int, ThreadTimes>& before,
                                             const std::map<int, ThreadTimes>& after,
                                             double seconds);

}  // namespace velmora::testing
