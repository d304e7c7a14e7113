/*
 * Keeps the ids of the started children in one list under a mutex. Launching, listing and
 * destruction each sweep that list, dropping a child once waitpid has collected it or no longer
 * knows it.
 */
#include "platform/system/program_launcher.h"

#include <errno.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/system/process.h"

namespace velmora::platform {

BackgroundLauncher::~BackgroundLauncher() {
  ReapEnded();
}

int BackgroundLauncher::Launch(const std::string& program, const std::vector<std::string>& args) {
  std::lock_guard lock(mutex_);
  ReapEndedLocked();
  pid_t pid = 0;
  const int rc = SpawnProcess(program, args, &pid);
  if (rc == 0)
    children_.push_back(pid);
  return rc;
}

void BackgroundLauncher::ReapEnded() {
  std::lock_guard lock(mutex_);
  ReapEndedLocked();
}

std::vector<pid_t> BackgroundLauncher::Running() {
  std::lock_guard lock(mutex_);
  ReapEndedLocked();
  return children_;
}

void BackgroundLauncher::ReapEndedLocked() {
  // A child someone else has already reaped (a termination that waited for it) answers ECHILD.
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    // WNOHANG makes waitpid return 0 for a child still running, so it stays listed and the mutex
    // is not held while it runs.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

}  // namespace velmora::platform
