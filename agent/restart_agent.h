// The restart agent: started by the main program when a setting needs a restart, it waits until
// the main program has ended and starts it again. With the single argument "CreateFireWall" it
// creates the firewall exceptions instead.
//
// Command line: "CreateFireWall" | <program file name> [<process id>] | nothing.
// The program is started from the agent's own folder (an absolute path), never through a shell
// and never by a name looked up elsewhere.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace velmora::agent {

struct AgentCommand {
  enum class Kind { kNothing, kCreateFirewall, kRelaunch, kInvalid };
  Kind kind = Kind::kNothing;
  std::string program_name;  // a plain file name
  std::optional<pid_t> pid;  // the process to wait for, when the caller gave it
  std::string error;         // why a command line is invalid
};

AgentCommand ParseAgentCommandLine(const std::vector<std::string>& args);

// Exit codes of the agent.
inline constexpr int kExitDone = 0;
inline constexpr int kExitStartFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStillRunning = 3;

// Everything the agent touches outside itself, so tests can run it in virtual time.
struct AgentServices {
  platform::Clock* clock = nullptr;
  // True while a process with exactly this executable name runs.
  std::function<bool(const std::string& name)> is_process_running;
  // True while this process runs under this executable name.
  std::function<bool(pid_t pid, const std::string& name)> is_pid_running;
  // Starts the program at an absolute path; 0 or -errno.
  std::function<int(const std::string& path)> launch;
  std::function<int()> create_firewall_exceptions;
  std::function<void(const std::string&)> report;  // failures, for the standard error stream
  std::string program_folder;

  platform::Clock::Duration poll_interval{500};
  platform::Clock::Duration settle_delay{3000};
  // The wait for the old process ends here: nothing is started while it still runs.
  platform::Clock::Duration wait_timeout{60'000};
};

// The real services of this system.
AgentServices SystemAgentServices();

class Czorel_videoApp {
 public:
  explicit Czorel_videoApp(AgentServices services) : services_(std::move(services)) {}
  // Runs one command line to its end; returns the exit code.
  int InitInstance(const std::vector<std::string>& args);

 private:
  int Relaunch(const AgentCommand& command);
  bool StillRunning(const AgentCommand& command) const;

  AgentServices services_;
};

}  // namespace velmora::agent
