// A named, per-user lock that only one process at a time can hold: the program's single-instance
// guard. It is a lock file in the runtime folder held with flock, so the system releases it
// when the holding process dies, and the descriptor is close-on-exec, so programs that the holder
// starts never inherit it.
#pragma once

#include <string>

namespace velmora::platform {

class InstanceLock {
 public:
  enum class Result { kCreated, kAlreadyExists, kError };

  // Tries to take the lock `name` ("Vel_mora3") in `folder` (default: RuntimeFolder()).
  explicit InstanceLock(const std::string& name, const std::string& folder = "");
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result result() const { return result_; }
  bool held() const { return result_ == Result::kCreated; }

 private:
  int fd_ = -1;
  Result result_ = Result::kError;
};

}  // namespace velmora::platform
