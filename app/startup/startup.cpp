#include "app/startup/startup.h"

#include <cstring>
#include <optional>

#include "app/command_file/command_file_values.h"
#include "app/command_file/command_file_writer.h"
#include "platform/ui/messages.h"

namespace velmora::app {
namespace {

using platform::Hwnd;

// The command file this start leaves for the running copy.
struct HandOverFile {
  std::string path;
  // The block of the command line's first switch; none when it holds no switch (the file is
  // then left empty).
  std::optional<std::vector<std::string>> lines;
  int written = 0;  // 0 or -errno
};

HandOverFile WriteHandOverFile(const std::string& command_line, const std::string& cwd,
                               StartupEnvironment& env) {
  const std::string local = env.LocalAppDataFolder();
  HandOverFile file;
  file.path = CommandFilePath(local);
  file.lines = CommandFileLines(command_line, cwd);
  file.written = env.WriteCommandFile(CommandFileFolder(local), kCommandFileName,
                                      file.lines ? CommandFileText(*file.lines) : std::string());
  return file;
}

std::string WriteFailure(const HandOverFile& file) {
  return "could not write " + file.path + " (" + std::strerror(-file.written) + ")";
}

// The companion program's window takes the command: its common window is closed first. This
// start has made no window of its own (and makes none after), so its waits may simply sleep.
void HandOverToCompanion(StartupEnvironment& env, Hwnd companion) {
  const std::string name = kCompanionName;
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
}

Hwnd FindCompanion(StartupEnvironment& env) {
  const std::string name = kCompanionName;
  return env.FindWindow(&name, &name);
}

// Only a window of our own program takes the switches: any client may show a window with our
// class and title.
Hwnd FindOwnMainWindow(StartupEnvironment& env) {
  return env.FindProgramWindow(kMainWindowClass, kMainWindowTitle);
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

int ExitCodeOf(StartState state) {
  switch (state) {
    case StartState::kFirewall:
    case StartState::kHandOver:
    case StartState::kBlocked:
    case StartState::kNormal:
      return 0;
    case StartState::kRefused:
      return 2;
    case StartState::kHandOverFailed:
    case StartState::kNoDisplay:
    case StartState::kNoLock:
      return 1;
  }
  return 1;
}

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
  if (!env.OpenDisplay()) {
    env.ReportError("no X display can be opened (DISPLAY): the program needs an X11 desktop");
    return StartState::kNoDisplay;
  }
  const std::string cwd = env.CurrentDirectory();
  std::optional<HandOverFile> file;
  if (!command_line.empty() && command_line.find(kNoCommandFileMarker) == std::string::npos) {
    // Switches the running copy would drop are refused here, where the user can be told.
    if (const auto lines = CommandFileLines(command_line, cwd)) {
      if (const std::string refusal = CommandFileBlockRefusal(*lines); !refusal.empty()) {
        env.ReportError(refusal);
        return StartState::kRefused;
      }
    }
    file = WriteHandOverFile(command_line, cwd, env);
    const Hwnd companion = FindCompanion(env);
    // Our own running copy reads the file as well.
    const Hwnd own = companion ? Hwnd{} : FindOwnMainWindow(env);
    if (companion || own) {
      if (file->written != 0) {
        env.ReportError("the switches were not handed over: " + WriteFailure(*file));
        return StartState::kHandOverFailed;
      }
      if (companion)
        HandOverToCompanion(env, companion);
      else
        env.PostMessage(own, platform::WM_COMMAND, kIdcReadCommandFile, 0);
      return StartState::kHandOver;
    }
    if (file->lines && file->written != 0)
      env.ReportError("the switches are not carried out: " + WriteFailure(*file));
  }
  if (!command_line.empty())
    env.ChangeDirectory(cwd + command_line);  // a failure leaves the directory as it is

  switch (env.LockInstance(kInstanceLockName)) {
    case platform::InstanceLock::Result::kCreated:
      break;
    case platform::InstanceLock::Result::kAlreadyExists:
      BringForward(env, FindCompanion(env), false);
      BringForward(env, FindOwnMainWindow(env), true);
      // The copy that holds the lock shows no window of ours yet (it is starting, say): nothing
      // told it to read the switches.
      if (file && file->lines) {
        env.ReportError("the switches were not handed over: the running copy shows no window yet");
        return StartState::kHandOverFailed;
      }
      return StartState::kBlocked;
    case platform::InstanceLock::Result::kError:
      env.ReportError("the single-instance lock cannot be taken, so the program does not start");
      return StartState::kNoLock;
  }

  env.RunMainWindow(file && file->lines && file->written == 0);
  const std::string name = kCompanionName;
  if (const Hwnd companion = env.FindWindow(nullptr, &name))
    env.PostMessage(companion, platform::WM_COMMAND, kIdcReadCommandFile, 0);
  return StartState::kNormal;
}

}  // namespace velmora::app
