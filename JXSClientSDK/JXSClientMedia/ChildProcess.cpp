/*
 * Starts a program and sees to it that it is ended and reaped. Spawn returns the owner of the
 * process id, HasExited polls it, and Terminate goes from SIGTERM to SIGKILL. Once reaped_ is set,
 * no signal is sent, since the system may give the number to another process.
 */
#include "JXSClientSDK/JXSClientMedia/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {

constexpr std::chrono::milliseconds kExitPollInterval{5};

// Releases both objects on every return from Spawn; a copy would destroy them twice.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

// The first argument becomes the child's argv[0]. On null, error holds an errno value; on success
// it is 0.
std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  int& error) {
  if (!program.is_absolute() || arguments.empty()) {
    error = EINVAL;
    return nullptr;
  }
  SpawnSetup setup;
  // Sockets and files of this process (the media server's among them) stay out of the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // Ignored signals and the signal mask pass through exec, so without this reset a child could
  // start with SIGTERM blocked.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setsigmask(&setup.attributes, &no_mask);
  // Without these flags the two sets above have no effect.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  // The list must end in null. Its other pointers borrow from arguments, which outlives the call.
  argv.push_back(nullptr);
  pid_t pid = 0;
  error =
      posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (error != 0)
    return nullptr;
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

// With no grace, SIGKILL follows SIGTERM almost at once, and the destructor blocks until the child
// is reaped.
ChildProcess::~ChildProcess() {
  if (!reaped_)
    Terminate(std::chrono::milliseconds(0), velmora::platform::RealClock::Instance());
}

bool ChildProcess::HasExited() {
  if (reaped_)
    return true;
  int status = 0;
  pid_t result;
  do {
    // Gives 0 while the child still runs, which leaves reaped_ false.
    result = ::waitpid(pid_, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  // ECHILD: someone else reaped it; it is gone either way.
  reaped_ = result == pid_ || (result < 0 && errno == ECHILD);
  return reaped_;
}

void ChildProcess::Terminate(std::chrono::milliseconds grace, velmora::platform::Clock& clock) {
  if (HasExited())
    return;
  ::kill(pid_, SIGTERM);
  const auto deadline = clock.Now() + grace;
  while (clock.Now() < deadline) {
    if (HasExited())
      return;
    clock.SleepFor(kExitPollInterval);
  }
  // The child may have exited during the last sleep.
  if (HasExited())
    return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}
