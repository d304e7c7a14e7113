// What a start of Velmora3 is for, decided over an injected environment: create the firewall
// exceptions and end, hand the command line to the running copy and end, end because another copy
// runs, or run the main window until the presenter leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/instance_lock.h"
#include "platform/ui/types.h"

namespace velmora::app {

enum class StartState {
  kFirewall,
  kHandOver,
  kBlocked,
  kNormal,
  // Ended with a message on the error output:
  kRefused,         // switches the running copy would drop
  kHandOverFailed,  // a running copy was found but could not be given the switches
  kNoDisplay,       // no X display to show a window on or to find the running copy
  kNoLock,          // the single-instance lock could be had nowhere
};

// The process's exit code after such a start: 0, 2 for refused switches, 1 for other failures.
int ExitCodeOf(StartState state);

// Names a second start looks for. "Kestrane" windows belong to a companion program; our own main
// window is found by its class and title.
inline constexpr const char* kInstanceLockName = "Vel_mora3";
inline constexpr const char* kMainWindowClass = "Vel_mora3";
inline constexpr const char* kMainWindowTitle = "Velmora3";
inline constexpr const char* kCompanionName = "Kestrane";
inline constexpr const char* kCompanionCommonTitle = "Kestrane_common";
inline constexpr const char* kFirewallCommand = "CreateFireWall";
inline constexpr const char* kNoCommandFileMarker = "/zorel";
inline constexpr uint32_t kIdcReadCommandFile = 10221;
// Passes of the wait for the companion's common window to close; a window that ignores WM_CLOSE
// must not keep the start waiting for ever.
inline constexpr int kCompanionClosePasses = 10;
inline constexpr int kCompanionCloseSleepMs = 1000;

// Everything a start touches outside itself.
class StartupEnvironment {
 public:
  virtual ~StartupEnvironment() = default;
  virtual int CreateFirewallExceptions() = 0;
  // Opens the display the windows go to; false when there is none.
  virtual bool OpenDisplay() = 0;
  // One line for the user on the error output.
  virtual void ReportError(const std::string& line) = 0;
  virtual std::string LocalAppDataFolder() = 0;
  // Replaces the file `name` in `folder` (made when missing, private to the user, refused when it
  // is a link or another user's) with the bytes as a whole, readable by the user alone (it may
  // hold a login code). 0 or -errno.
  virtual int WriteCommandFile(const std::string& folder, const std::string& name,
                               const std::string& bytes) = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual bool ChangeDirectory(const std::string& path) = 0;
  // Takes the single-instance lock and keeps it until the environment ends.
  virtual platform::InstanceLock::Result LockInstance(const std::string& name) = 0;
  // Null pointers match any class or title.
  virtual platform::Hwnd FindWindow(const std::string* class_name, const std::string* title) = 0;
  // A window with the class and title shown by another copy of this program (the same
  // executable, run by the same user); null when there is none.
  virtual platform::Hwnd FindProgramWindow(const std::string& class_name,
                                           const std::string& title) = 0;
  virtual bool ShowWindow(platform::Hwnd hwnd, int command) = 0;
  virtual bool IsIconic(platform::Hwnd hwnd) = 0;
  virtual bool SetForegroundWindow(platform::Hwnd hwnd) = 0;
  virtual bool PostMessage(platform::Hwnd hwnd, uint32_t message, platform::WParam w,
                           platform::LParam l) = 0;
  // A plain sleep: only a start that hands its switches over and ends sleeps, and such a start
  // makes no window of its own (it only looks at other programs' windows), so none can freeze.
  virtual void SleepMs(int ms) = 0;
  // Builds the main window, runs it modally and destroys it; returns when it has ended. With
  // `read_command_file` the window carries out the command file once it is set up.
  virtual int RunMainWindow(bool read_command_file) = 0;
};

// argv[1..] joined by single blanks; an argument that holds a blank is wrapped in double quotes
// (so a quoted path still reads as one value).
std::string JoinCommandLine(const std::vector<std::string>& args);

// Runs one start to its end and says which start it was.
StartState RunStartup(const std::string& command_line, StartupEnvironment& env);

}  // namespace velmora::app
