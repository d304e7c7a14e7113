#include "app/startup/system_startup_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "firewall/firewall_exceptions.h"
#include "platform/core/clock.h"
#include "platform/system/atomic_file.h"
#include "platform/system/special_folders.h"
#include "platform/ui/user.h"
#include "platform/ui/x11_backend.h"

namespace velmora::app {

SystemStartupEnvironment::SystemStartupEnvironment(MainWindowRunner run_main_window)
    : run_main_window_(std::move(run_main_window)) {}

SystemStartupEnvironment::~SystemStartupEnvironment() {
  windows_.reset();
  lock_.reset();
}

platform::WindowSystem& SystemStartupEnvironment::Windows() {
  if (!windows_) {
    windows_ = std::make_unique<platform::WindowSystem>(platform::CreateDefaultBackend(),
                                                        platform::RealClock::Instance());
  }
  return *windows_;
}

int SystemStartupEnvironment::CreateFirewallExceptions() {
  return firewall::CreateFirewallExceptions(firewall::FirewallBuild::kMainProgram);
}

std::string SystemStartupEnvironment::LocalAppDataFolder() {
  return platform::LocalAppDataFolder();
}

int SystemStartupEnvironment::CreateFolders(const std::string& path) {
  if (const int rc = platform::CreateFolders(path, 0700); rc != 0)
    return rc;
  // A folder made earlier with a wider mode is narrowed: the file in it may hold a login code.
  return ::chmod(path.c_str(), 0700) == 0 ? 0 : -errno;
}

bool SystemStartupEnvironment::WriteFile(const std::string& path, const std::string& bytes) {
  // Replaced whole, so a running copy reading it sees one block or the other, never a mix.
  return platform::ReplaceFileAtomically(path, bytes, 0600) == 0;
}

std::string SystemStartupEnvironment::CurrentDirectory() {
  return platform::CurrentDirectory();
}

bool SystemStartupEnvironment::ChangeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

platform::InstanceLock::Result SystemStartupEnvironment::LockInstance(const std::string& name) {
  lock_.emplace(name);
  return lock_->result();
}

platform::Hwnd SystemStartupEnvironment::FindWindow(const std::string* class_name,
                                                    const std::string* title) {
  return Windows().FindWindow(class_name, title);
}

bool SystemStartupEnvironment::ShowWindow(platform::Hwnd hwnd, int command) {
  return Windows().ShowWindow(hwnd, command);
}

bool SystemStartupEnvironment::IsIconic(platform::Hwnd hwnd) {
  return Windows().IsIconic(hwnd);
}

bool SystemStartupEnvironment::SetForegroundWindow(platform::Hwnd hwnd) {
  return Windows().SetForegroundWindow(hwnd);
}

bool SystemStartupEnvironment::PostMessage(platform::Hwnd hwnd, uint32_t message,
                                           platform::WParam w, platform::LParam l) {
  return Windows().PostMessage(hwnd, message, w, l);
}

void SystemStartupEnvironment::SleepMs(int ms) {
  platform::RealClock::Instance().SleepFor(platform::Clock::Duration(ms));
}

int SystemStartupEnvironment::RunMainWindow() {
  return run_main_window_ ? run_main_window_(Windows()) : 0;
}

}  // namespace velmora::app
