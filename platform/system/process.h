// Starting programs, listing processes and waiting for one to end. Programs are started by
// absolute path with an argument vector, never through a shell, with default signal handling and
// none of this process's descriptors beyond standard input, output and error.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace velmora::platform {

struct ProcessEntry {
  pid_t pid = 0;
  // The executable's file name without its folder.
  std::string exe_name;
};

// Starts `path` (absolute) with `args` as argv[1...]. argv[0] is the path. Returns 0 and the
// child's id, -EINVAL for a relative path, or -errno when the program cannot be started.
int SpawnProcess(const std::string& path, const std::vector<std::string>& args, pid_t* pid);
// The same with the name the program sees as argv[0].
int SpawnProcessNamed(const std::string& path, const std::string& argv0,
                      const std::vector<std::string>& args, pid_t* pid);

// Runs `path` to its end and collects its standard output (standard error is discarded).
// Returns 0 with the exit code (128 + signal for a signalled end) or -errno.
int RunAndCapture(const std::string& path, const std::vector<std::string>& args,
                  std::string* output, int* exit_code);

// The ids of every process in /proc.
std::vector<pid_t> ListProcessIds();
// Every process of /proc whose name can be read.
std::vector<ProcessEntry> ListProcesses();
// The full path of a process's executable (/proc/<pid>/exe); "" when it has gone or cannot be
// read.
std::string ProcessImagePath(pid_t pid);
// True when the process runs this program's executable (the same file path) as this user: a
// process that merely names itself after us, or another user's copy, does not count.
bool RunsThisProgram(pid_t pid);
// The executable name of one process; "" when it has gone or cannot be read.
std::string ProcessExeName(pid_t pid);
// True while a process with exactly this executable name (case-sensitive) runs.
bool IsProcessRunning(const std::string& exe_name);
// True while the process exists and is not a zombie.
bool IsProcessAlive(pid_t pid);

// Waits until the process has ended, polling every `poll`; reaps it when it is our child.
// True when it ended, false when `timeout` passed first.
bool WaitForProcessExit(pid_t pid, Clock::Duration timeout, Clock& clock,
                        Clock::Duration poll = Clock::Duration(20));

// Asks the process to end (SIGTERM), and ends it (SIGKILL) when it is still there after `grace`;
// reaps it when it is our child. True when it has ended (or was already gone).
bool TerminateProcess(pid_t pid, Clock::Duration grace, Clock& clock);

}  // namespace velmora::platform
