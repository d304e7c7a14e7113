// A private Xvfb display that a test process starts for itself (unix socket only, no TCP).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace velmora::testing {

class XvfbDisplay {
 public:
  // Starts Xvfb with one screen of the given size and depth; nullptr when Xvfb cannot start.
  static std::unique_ptr<XvfbDisplay> Start(int width = 1280, int height = 720, int depth = 24);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N"
  const std::string& name() const { return name_; }

 private:
  XvfbDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_;
  std::string name_;
};

// One display shared by every test of the process, started on first use, with DISPLAY set to it.
// Returns its name, or "" when no display could be started.
const std::string& SharedXvfbDisplay();

}  // namespace velmora::testing
