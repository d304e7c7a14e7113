/*
 * Parses the argument list into one AgentCommand, and InitInstance picks the branch for its kind
 * and returns the exit code. A relaunch polls until the old process is gone, lets a settle delay
 * pass and then launches the program from the program folder. Processes, time, firewall and
 * messages are reached through the AgentServices given to the constructor, and its clock and
 * functions are used without a check, so they must be set before InitInstance runs.
 */
#include "agent/restart_agent.h"

#include <string.h>

#include <charconv>
#include <cstdio>

#include "firewall/firewall_exceptions.h"
#include "platform/system/process.h"
#include "platform/system/special_folders.h"

namespace velmora::agent {
namespace {

// A process already gone at the first poll costs two poll intervals, since the third miss leaves
// the loop before sleeping.
constexpr int kMissesToEnd = 3;

// Refusing a slash and the two dot names keeps the path built in Relaunch directly inside the
// program folder; a NUL would cut that path short as a C string.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::optional<pid_t> ParsePid(const std::string& text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "12a" stops at the "a". The range is tested on the long,
  // before the cast narrows it.
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0 ||
      value > static_cast<long>(0x3FFFFFFF))
    return std::nullopt;
  return static_cast<pid_t>(value);
}

}  // namespace

AgentCommand ParseAgentCommandLine(const std::vector<std::string>& args) {
  AgentCommand command;
  if (args.empty())
    return command;
  if (args.size() == 1 && args[0] == "CreateFireWall") {
    command.kind = AgentCommand::Kind::kCreateFirewall;
    return command;
  }
  // Set before the checks, so that each early return below leaves the command invalid; only
  // passing them all turns it into a relaunch.
  command.kind = AgentCommand::Kind::kInvalid;
  if (args.size() > 2) {
    command.error = "usage: RestartAgent CreateFireWall | <program file name> [<process id>]";
    return command;
  }
  if (!IsPlainFileName(args[0])) {
    command.error = "not a program file name: " + args[0];
    return command;
  }
  if (args.size() == 2) {
    command.pid = ParsePid(args[1]);
    if (!command.pid) {
      command.error = "not a process id: " + args[1];
      return command;
    }
  }
  command.kind = AgentCommand::Kind::kRelaunch;
  command.program_name = args[0];
  return command;
}

AgentServices SystemAgentServices() {
  AgentServices s;
  s.clock = &platform::RealClock::Instance();
  s.is_process_running = [](const std::string& name) { return platform::IsProcessRunning(name); };
  // The name is compared as well, so a process id reused by another program does not prolong the
  // wait.
  s.is_pid_running = [](pid_t pid, const std::string& name) {
    return platform::IsProcessAlive(pid) && platform::ProcessExeName(pid) == name;
  };
  s.launch = [](const std::string& path) {
    pid_t pid = 0;
    return platform::SpawnProcess(path, {}, &pid);
  };
  s.create_firewall_exceptions = [] {
    return firewall::CreateFirewallExceptions(firewall::FirewallBuild::kRestartAgent);
  };
  s.report = [](const std::string& text) {
    std::fprintf(stderr, "RestartAgent: %s\n", text.c_str());
  };
  s.program_folder = platform::ProgramFolder().string();
  return s;
}

int Czorel_videoApp::InitInstance(const std::vector<std::string>& args) {
  const AgentCommand command = ParseAgentCommandLine(args);
  switch (command.kind) {
    case AgentCommand::Kind::kNothing:
      return kExitDone;
    case AgentCommand::Kind::kCreateFirewall:
      services_.create_firewall_exceptions();  // its result only says whether a branch ran
      return kExitDone;
    case AgentCommand::Kind::kInvalid:
      services_.report(command.error);
      return kExitUsage;
    case AgentCommand::Kind::kRelaunch:
      return Relaunch(command);
  }
  return kExitUsage;
}

// With a process id, other processes of the same name do not hold up the restart; without one, any
// of them does.
bool Czorel_videoApp::StillRunning(const AgentCommand& command) const {
  return command.pid ? services_.is_pid_running(*command.pid, command.program_name)
                     : services_.is_process_running(command.program_name);
}

int Czorel_videoApp::Relaunch(const AgentCommand& command) {
  platform::Clock& clock = *services_.clock;
  const platform::Clock::TimePoint deadline = clock.Now() + services_.wait_timeout;
  // Misses are counted in all, not in a row: a process that flickers in and out of the list
  // still ends the wait after three polls that did not see it.
  int misses = 0;
  for (;;) {
    const bool running = StillRunning(command);
    if (!running && ++misses >= kMissesToEnd)
      break;
    // The deadline counts only while the process is seen. After it, each poll either returns here
    // or adds a miss, so the loop must end.
    if (running && clock.Now() >= deadline) {
      services_.report(command.program_name + " is still running; it is not started again");
      return kExitStillRunning;
    }
    clock.SleepFor(services_.poll_interval);
  }
  clock.SleepFor(services_.settle_delay);
  const std::string path = services_.program_folder + "/" + command.program_name;
  // The result is 0 or a negated errno, hence the sign change for strerror.
  if (const int rc = services_.launch(path); rc != 0) {
    services_.report("cannot start " + path + ": " + ::strerror(-rc));
    return kExitStartFailed;
  }
  return kExitDone;
}

}  // namespace velmora::agent
