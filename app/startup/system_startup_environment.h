// The start-up environment of the real program: XDG folders, the lock file, the window system
// on the X display of DISPLAY, real sleeps, the error output. The display is opened by
// OpenDisplay, so a firewall-only start opens none.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/startup/startup.h"
#include "platform/ui/window_system.h"

namespace velmora::app {

class SystemStartupEnvironment final : public StartupEnvironment {
 public:
  using MainWindowRunner = std::function<int(platform::WindowSystem&, bool read_command_file)>;
  explicit SystemStartupEnvironment(MainWindowRunner run_main_window);
  ~SystemStartupEnvironment() override;

  int CreateFirewallExceptions() override;
  bool OpenDisplay() override;
  void ReportError(const std::string& line) override;
  std::string LocalAppDataFolder() override;
  int WriteCommandFile(const std::string& folder, const std::string& name,
                       const std::string& bytes) override;
  std::string CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;
  platform::InstanceLock::Result LockInstance(const std::string& name) override;
  platform::Hwnd FindWindow(const std::string* class_name, const std::string* title) override;
  platform::Hwnd FindProgramWindow(const std::string& class_name,
                                   const std::string& title) override;
  bool ShowWindow(platform::Hwnd hwnd, int command) override;
  bool IsIconic(platform::Hwnd hwnd) override;
  bool SetForegroundWindow(platform::Hwnd hwnd) override;
  bool PostMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam w,
                   platform::LParam l) override;
  void SleepMs(int ms) override;
  int RunMainWindow(bool read_command_file) override;

 private:
  platform::WindowSystem& Windows();

  MainWindowRunner run_main_window_;
  std::unique_ptr<platform::WindowSystem> windows_;
  // Declared last: released after the window system, when the process is about to end.
  std::optional<platform::InstanceLock> lock_;
};

}  // namespace velmora::app
