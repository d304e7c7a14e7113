/*
 * Starts a program through SpawnProcessNamed and owns its pid until the child is reaped. HasExited
 * is the polling step that Terminate repeats, and both rely on reaped_: once it is set, the pid is
 * neither waited for nor signalled again, because the system may give that number to another
 * process.
 */
#include "platform/system/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/system/process.h"

namespace velmora::platform {
namespace {

constexpr std::chrono::milliseconds kExitPollInterval{5};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  int& error) {
  if (!program.is_absolute() || arguments.empty()) {
    error = EINVAL;
    return nullptr;
  }
  pid_t pid = 0;
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  // The spawn functions return 0 or -errno, so the sign is turned to give the caller a plain errno
  // value.
  error = -SpawnProcessNamed(program.string(), arguments.front(), rest, &pid);
  if (error != 0)
    return nullptr;
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

// With no grace period, SIGKILL follows SIGTERM almost at once, and destruction blocks until the
// child is reaped.
ChildProcess::~ChildProcess() {
  if (!reaped_)
    Terminate(std::chrono::milliseconds(0), RealClock::Instance());
}

bool ChildProcess::HasExited() {
  if (reaped_)
    return true;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  // ECHILD: someone else reaped it; it is gone either way.
  reaped_ = result == pid_ || (result < 0 && errno == ECHILD);
  return reaped_;
}

void ChildProcess::Terminate(std::chrono::milliseconds grace, Clock& clock) {
  if (HasExited())
    return;
  ::kill(pid_, SIGTERM);
  const auto deadline = clock.Now() + grace;
  while (clock.Now() < deadline) {
    if (HasExited())
      return;
    clock.SleepFor(kExitPollInterval);
  }
  if (HasExited())
    return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

}  // namespace velmora::platform
