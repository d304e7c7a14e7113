/*
 * Starts programs with posix_spawn and finds, watches and stops processes through signals, waitpid
 * and /proc. The starting functions share one Spawn helper, which fixes the descriptors and signal
 * state that a child gets. The process queries build on each other, from the pids in /proc to
 * names and states, and their answers are snapshots: a process may end between two reads, so
 * failed reads count as "gone" or "no name". Waiting works for children and for unrelated
 * processes alike, and a child found to have ended is reaped on the way.
 */
#include "platform/system/process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/system/atomic_file.h"

extern char** environ;

namespace velmora::platform {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pointers refer to the caller's strings, so argv0 and args must stay alive and unchanged
// until posix_spawn returns. The closing null is how the new program finds the end of the list.
std::vector<char*> MakeArgv(const std::string& argv0, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(argv0.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// `actions` may be given by the caller; descriptors from 3 up are closed in the child either way
// (sockets and files of this process, the instance lock among them, stay out of it).
int Spawn(const std::string& path, const std::string& argv0, const std::vector<std::string>& args,
          posix_spawn_file_actions_t* actions, pid_t* pid) {
  if (path.empty() || path.front() != '/')
    return -EINVAL;
  posix_spawn_file_actions_t own_actions;
  if (!actions) {
    posix_spawn_file_actions_init(&own_actions);
    actions = &own_actions;
  }
  // File actions run in the order they were added. Appended last, this closes the caller's pipe
  // ends only after they have been duplicated onto 0 to 2.
  posix_spawn_file_actions_addclosefrom_np(actions, 3);
  std::vector<char*> argv = MakeArgv(argv0, args);
  // The child starts with default signal handling whatever the parent installed.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int rc = ::posix_spawn(pid, path.c_str(), actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  // Actions handed in by the caller remain the caller's to destroy.
  if (actions == &own_actions)
    posix_spawn_file_actions_destroy(&own_actions);
  // posix_spawn returns the error number itself instead of setting errno.
  return -rc;
}

// Follows the shell's convention for signals: exit(3) gives 3, while a death by SIGKILL (9) gives
// 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

// State letter of /proc/<pid>/stat, 0 when the process is gone.
char ProcessState(pid_t pid) {
  std::string stat;
  if (ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat) != 0)
    return 0;
  // The second field is the program name in parentheses, and the name may itself contain blanks or
  // ')'. Searching from the end finds the real closing one: in "12 (a) b) S 1" the state S is two
  // characters after the last ')'.
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size())
    return 0;
  return stat[paren + 2];
}

}  // namespace

int SpawnProcess(const std::string& path, const std::vector<std::string>& args, pid_t* pid) {
  return Spawn(path, path, args, nullptr, pid);
}

int SpawnProcessNamed(const std::string& path, const std::string& argv0,
                      const std::vector<std::string>& args, pid_t* pid) {
  return Spawn(path, argv0, args, nullptr, pid);
}

int RunAndCapture(const std::string& path, const std::vector<std::string>& args,
                  std::string* output, int* exit_code) {
  output->clear();
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
    return -errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output does not inherit O_CLOEXEC, so it survives the exec while
  // both original pipe ends are closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = Spawn(path, path, args, &actions, &pid);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return rc;
  }
  char buffer[4096];
  // The read reports the end only when no write end is open any more, which is why the parent
  // closed its own copy above. The output is drained before waitpid because a child that fills the
  // pipe would block and never exit.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    output->append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -errno;
  }
  *exit_code = ExitCodeOf(status);
  return 0;
}

std::string ProcessImagePath(pid_t pid) {
  char buffer[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  const ssize_t n =
      ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
  if (n <= 0)
    return "";
  std::string target(buffer, static_cast<size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  // Linux adds this suffix when the executable was removed or replaced while running. Without it
  // the path still matches that of a process started from the new file.
  if (target.ends_with(kDeleted))
    target.resize(target.size() - kDeleted.size());
  return target;
}

bool RunsThisProgram(pid_t pid) {
  if (pid <= 0)
    return false;
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != ::getuid())
    return false;
  const std::string image = ProcessImagePath(pid);
  // An empty path means that the link could not be read. Testing for it keeps two failed reads
  // from comparing as equal.
  return !image.empty() && image == ProcessImagePath(::getpid());
}

std::string ProcessExeName(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  if (const std::string image = ProcessImagePath(pid); !image.empty())
    return BaseName(image);
  // Another user's process: its command line is readable where its executable link is not.
  std::string cmdline;
  // The arguments in cmdline are separated by null characters, so c_str() cuts the text down to
  // the first one, the name the program was started with.
  if (ReadWholeFile(dir + "/cmdline", &cmdline) == 0 && !cmdline.empty() && cmdline[0] != '\0')
    return BaseName(cmdline.c_str());
  std::string comm;
  if (ReadWholeFile(dir + "/comm", &comm) != 0)
    return "";
  // The last resort is the kernel's short name for the process, which the file ends with a line
  // break.
  if (!comm.empty() && comm.back() == '\n')
    comm.pop_back();
  return comm;
}

std::vector<pid_t> ListProcessIds() {
  std::vector<pid_t> ids;
  DIR* proc = ::opendir("/proc");
  if (!proc)
    return ids;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    // Only the entries made up of digits are processes; /proc also holds names such as "meminfo".
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      continue;
    ids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  ::closedir(proc);
  return ids;
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> list;
  for (const pid_t pid : ListProcessIds()) {
    std::string exe = ProcessExeName(pid);
    // A process that ended since the listing has no name left, and a zombie has finished but waits
    // to be reaped, so both are skipped.
    if (!exe.empty() && ProcessState(pid) != 'Z')
      list.push_back({pid, std::move(exe)});
  }
  return list;
}

bool IsProcessRunning(const std::string& exe_name) {
  for (const ProcessEntry& p : ListProcesses())
    if (p.exe_name == exe_name)
      return true;
  return false;
}

bool IsProcessAlive(pid_t pid) {
  const char state = ProcessState(pid);
  return state != 0 && state != 'Z' && state != 'X';
}

// Checks before it looks at the deadline, so a zero timeout still tests once. If the process is a
// child, its exit status is consumed here and a later waitpid for it will fail.
bool WaitForProcessExit(pid_t pid, Clock::Duration timeout, Clock& clock, Clock::Duration poll) {
  const Clock::TimePoint deadline = clock.Now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid)
      return true;
    // waitpid fails for a process that is not a child, and /proc then decides. A zombie counts as
    // ended, because only its own parent can reap it.
    if (reaped < 0 && !IsProcessAlive(pid))
      return true;  // not our child
    if (clock.Now() >= deadline)
      return false;
    clock.SleepFor(poll);
  }
}

bool TerminateProcess(pid_t pid, Clock::Duration grace, Clock& clock) {
  // For kill, 0 and negative numbers address whole process groups, so they are refused.
  if (pid <= 0)
    return false;
  // ESRCH means that the process is already gone, which is the wanted outcome.
  if (::kill(pid, SIGTERM) != 0)
    return errno == ESRCH;
  if (WaitForProcessExit(pid, grace, clock))
    return true;
  ::kill(pid, SIGKILL);
  // The grace period applies again after SIGKILL, so the call can take about twice that time.
  return WaitForProcessExit(pid, grace, clock);
}

}  // namespace velmora::platform
