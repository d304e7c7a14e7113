/*
 * Keeps the ids of started programs and drops each once it has been collected.
 */
#include "app/startup/child_reaper.h"

#include <sys/wait.h>

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/system/process.h"

namespace velmora::app {

// The children are waited for one after another, so the bounds add up when several are still
// running.
ChildReaper::~ChildReaper() {
  for (pid_t pid : children_) {
    platform::WaitForProcessExit(pid, platform::Clock::Duration(2000),
                                 platform::RealClock::Instance());
  }
}

int ChildReaper::Spawn(const std::string& path, const std::vector<std::string>& args) {
  Reap();
  pid_t pid = 0;
  const int r = platform::SpawnProcess(path, args, &pid);
  if (r == 0)
    children_.push_back(pid);
  return r;
}

size_t ChildReaper::Reap() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    // 0 means still running. An ended child gives its id and an error gives -1; both leave the
    // list, since there is nothing more to wait for.
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
  return children_.size();
}

}  // namespace velmora::app
