// A program started by this process with an argument vector (never through a shell), stopped with
// SIGTERM and then SIGKILL, and always reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace velmora::platform {

class ChildProcess {
 public:
  // Starts the program at an absolute path; arguments[0] is the name it sees. The child gets none
  // of this process's descriptors beyond standard input, output and error, and default signal
  // handling. nullptr when it cannot be started (error: the errno value).
  static std::unique_ptr<ChildProcess> Spawn(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments, int& error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True once the program has ended (it is then reaped).
  bool HasExited();
  // SIGTERM; after `grace` without an exit, SIGKILL; waits until it is reaped.
  void Terminate(std::chrono::milliseconds grace, Clock& clock);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace velmora::platform
