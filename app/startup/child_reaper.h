// Starts outside programs without waiting for them, and collects each one once it has ended, so
// none is left as a zombie. The rest are waited for (bounded) when the reaper goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmora::app {

class ChildReaper {
 public:
  ChildReaper() = default;
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Starts the program at an absolute path; 0 or -errno. Ended children are collected first.
  int Spawn(const std::string& path, const std::vector<std::string>& args);
  // Collects the children that have ended; returns how many are still running.
  size_t Reap();

 private:
  std::vector<pid_t> children_;
};

}  // namespace velmora::app
