// CPU time of each thread of this process, for benchmarks that tell the sender's threads from the
// test receiver's or their own by thread name.
#pragma once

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

}  // namespace velmora::testing
