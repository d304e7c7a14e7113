// A window manager that a test starts on its own display, as a desktop runs one: openbox, the
// small one of the distribution (installed by scripts/setup.sh).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace velmora::testing {

class WindowManager {
 public:
  // Starts openbox on `display` and waits until it manages the screen; nullptr when openbox is
  // not installed or has not taken the display within ten seconds.
  static std::unique_ptr<WindowManager> Start(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  static constexpr const char* kProgram = "/usr/bin/openbox";

 private:
  explicit WindowManager(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  bool ended_ = false;  // and reaped: the number is no longer ours
};

}  // namespace velmora::testing
