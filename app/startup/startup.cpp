#include "app/startup/startup.h"

#include "app/command_file/command_file_writer.h"
#include "platform/ui/messages.h"

namespace velmora::app {
namespace {

using platform::Hwnd;

void WriteHandOverFile(const std::string& command_line, const std::string& cwd,
                       StartupEnvironment& env) {
  const std::string local = env.LocalAppDataFolder();
  env.CreateFolders(CommandFileFolder(local));
  // A command line without a known switch leaves the file empty; neither stops the start.
  const auto lines = CommandFileLines(command_line, cwd);
  env.WriteFile(CommandFilePath(local), lines ? CommandFileText(*lines) : std::string());
}

// The companion program's window takes the command: its common window is closed first.
bool HandOverToCompanion(StartupEnvironment& env) {
  const std::string name = kCompanionName;
  const Hwnd companion = env.FindWindow(&name, &name);
  if (!companion)
    return false;
  env.ShowWindow(companion, platform::SW_HIDE);
  const std::string common_title = kCompanionCommonTitle;
  for (int pass = 0; pass < kCompanionClosePasses; ++pass) {
    const Hwnd common = env.FindWindow(&name, &common_title);
    if (common)
      env.PostMessage(common, platform::WM_CLOSE, 0, 0);
    env.SleepMs(kCompanionCloseSleepMs);
    if (!common)
      break;
  }
  env.PostMessage(companion, platform::WM_COMMAND, kIdcReadCommandFile, 0);
  return true;
}

Hwnd FindOwnMainWindow(StartupEnvironment& env) {
  const std::string cls = kMainWindowClass, title = kMainWindowTitle;
  return env.FindWindow(&cls, &title);
}

void BringForward(StartupEnvironment& env, Hwnd hwnd, bool raise_always) {
  if (!hwnd)
    return;
  const bool iconic = env.IsIconic(hwnd);
  if (iconic)
    env.ShowWindow(hwnd, platform::SW_SHOWNORMAL);
  if (iconic || raise_always)
    env.SetForegroundWindow(hwnd);
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0)
      line += ' ';
    if (args[i].find(' ') != std::string::npos) {
      line += '"' + args[i] + '"';
    } else {
      line += args[i];
    }
  }
  return line;
}

StartState RunStartup(const std::string& command_line, StartupEnvironment& env) {
  if (command_line == kFirewallCommand) {
    env.CreateFirewallExceptions();
    return StartState::kFirewall;
  }
  const std::string cwd = env.CurrentDirectory();
  if (!command_line.empty() && command_line.find(kNoCommandFileMarker) == std::string::npos) {
    WriteHandOverFile(command_line, cwd, env);
    if (HandOverToCompanion(env))
      return StartState::kHandOver;
    // Our own running copy reads the file as well.
    if (const Hwnd own = FindOwnMainWindow(env)) {
      env.PostMessage(own, platform::WM_COMMAND, kIdcReadCommandFile, 0);
      return StartState::kHandOver;
    }
  }
  if (!command_line.empty())
    env.ChangeDirectory(cwd + command_line);  // a failure leaves the directory as it is

  if (env.LockInstance(kInstanceLockName) == platform::InstanceLock::Result::kAlreadyExists) {
    const std::string name = kCompanionName;
    BringForward(env, env.FindWindow(&name, &name), false);
    BringForward(env, FindOwnMainWindow(env), true);
    return StartState::kBlocked;
  }

  env.RunMainWindow();
  const std::string name = kCompanionName;
  if (const Hwnd companion = env.FindWindow(nullptr, &name))
    env.PostMessage(companion, platform::WM_COMMAND, kIdcReadCommandFile, 0);
  return StartState::kNormal;
}

}  // namespace velmora::app
