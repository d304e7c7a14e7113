// Starting a program without waiting for it. The programs started this way are still children of
// this process, so each one is reaped once it has ended and none is left as a zombie.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace velmora::platform {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Starts the program at an absolute path with `args` as argv[1...] and returns at once: 0, or
  // -errno when it cannot be started (-EINVAL for a relative or empty path).
  virtual int Launch(const std::string& program, const std::vector<std::string>& args) = 0;
};

// Launches with SpawnProcess. The programs that have ended are reaped at the next launch, at
// ReapEnded() and when the launcher goes; those still running then go on by themselves.
class BackgroundLauncher final : public ProgramLauncher {
 public:
  BackgroundLauncher() = default;
  ~BackgroundLauncher() override;
  BackgroundLauncher(const BackgroundLauncher&) = delete;
  BackgroundLauncher& operator=(const BackgroundLauncher&) = delete;

  int Launch(const std::string& program, const std::vector<std::string>& args) override;
  void ReapEnded();
  // The programs started and not yet reaped.
  std::vector<pid_t> Running();

 private:
  void ReapEndedLocked();

  std::mutex mutex_;
  std::vector<pid_t> children_;
};

}  // namespace velmora::platform
