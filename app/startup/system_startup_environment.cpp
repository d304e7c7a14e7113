#include "app/startup/system_startup_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "firewall/firewall_exceptions.h"
#include "platform/core/clock.h"
#include "platform/system/atomic_file.h"
#include "platform/system/private_folder.h"
#include "platform/system/process.h"
#include "platform/system/special_folders.h"
#include "platform/ui/headless_backend.h"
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
  // Every start that reaches the windows has opened the display first; a headless window system
  // only stands in should one not have.
  if (!windows_ && !OpenDisplay()) {
    windows_ = std::make_unique<platform::WindowSystem>(
        std::make_unique<platform::HeadlessBackend>(), platform::RealClock::Instance());
  }
  return *windows_;
}

bool SystemStartupEnvironment::OpenDisplay() {
  if (windows_)
    return true;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return false;
  std::unique_ptr<platform::X11Backend> backend = platform::X11Backend::Open(display);
  if (!backend)
    return false;
  windows_ =
      std::make_unique<platform::WindowSystem>(std::move(backend), platform::RealClock::Instance());
  return true;
}

void SystemStartupEnvironment::ReportError(const std::string& line) {
  std::cerr << "Velmora3: " << line << std::endl;
}

int SystemStartupEnvironment::CreateFirewallExceptions() {
  return firewall::CreateFirewallExceptions(firewall::FirewallBuild::kMainProgram);
}

std::string SystemStartupEnvironment::LocalAppDataFolder() {
  return platform::LocalAppDataFolder();
}

int SystemStartupEnvironment::WriteCommandFile(const std::string& folder, const std::string& name,
                                               const std::string& bytes) {
  // The file may hold a login code: the folder is ours alone (a link or another user's folder in
  // its place is refused, not written through) and the file is replaced whole, so a running copy
  // reading it sees one block or the other, never a mix.
  const platform::PrivateFolder private_folder(folder, platform::PrivateFolder::Create::kYes);
  if (!private_folder.ok())
    return private_folder.status();
  return platform::ReplaceFileAtomicallyAt(private_folder.fd(), name, bytes, 0600);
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

platform::Hwnd SystemStartupEnvironment::FindProgramWindow(const std::string& class_name,
                                                           const std::string& title) {
  for (const platform::RemoteWindow& w : Windows().FindRemoteWindows(&class_name, &title)) {
    if (platform::RunsThisProgram(static_cast<pid_t>(w.pid)))
      return w.hwnd;
  }
  return {};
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
  // Only a start that hands its switches over sleeps, and it has no window of its own to freeze.
  platform::RealClock::Instance().SleepFor(platform::Clock::Duration(ms));
}

int SystemStartupEnvironment::RunMainWindow(bool read_command_file) {
  return run_main_window_ ? run_main_window_(Windows(), read_command_file) : 0;
}

}  // namespace velmora::app
