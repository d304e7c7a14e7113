// A named, per-user lock that only one process at a time can hold: the program's single-instance
// guard. It is a lock file in the runtime folder held with flock, so the system releases it
// when the holding process dies, and the descriptor is close-on-exec, so programs that the holder
// starts never inherit it. When the runtime folder cannot hold the lock file, a private folder in
// the user's cache folder does (CacheFolder()/velmora3, 0700); kError means neither could, and a
// caller that guards a single instance should then not run.
#pragma once

#include <string>

namespace velmora::platform {

class InstanceLock {
 public:
  enum class Result { kCreated, kAlreadyExists, kError };

  // Tries to take the lock `name` ("Vel_mora3") in `folder`; without one, in RuntimeFolder() and,
  // when that fails for any reason but another holder, in the private cache folder.
  explicit InstanceLock(const std::string& name, const std::string& folder = "");
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result result() const { return result_; }
  bool held() const { return result_ == Result::kCreated; }

 private:
  // Opens (relative to `folder_fd`) and locks the file, setting fd_ and result_.
  void TryFolder(int folder_fd, const std::string& path);

  int fd_ = -1;
  Result result_ = Result::kError;
};

}  // namespace velmora::platform
