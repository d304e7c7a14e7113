// Lets the sender's traffic through the Windows Firewall of XP, Vista and 7: the running program
// becomes an authorised application; the restart agent also opens TCP port 1041 on Vista and 7;
// XP with Service Pack 1 gets connection-sharing port mappings instead. Progress and errors go
// to the report sink (the standard output by default). This system matches no Windows version,
// so the real run changes nothing; the decisions run the same on any policy implementation.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "firewall/firewall_policy.h"
#include "firewall/hresult.h"
#include "firewall/sharing_manager.h"
#include "platform/system/windows_version.h"

namespace velmora::firewall {

enum class FirewallBuild {
  kRestartAgent,  // application name "zorel", also opens port 1041
  kMainProgram,   // application name "Kestrane"
};

inline constexpr int kAgentPort = 1041;
inline constexpr const char* kAgentPortName = "zorel_video";

struct FirewallEnvironment {
  FirewallBuild build = FirewallBuild::kMainProgram;
  std::string program_path;
  FirewallPolicy* policy = nullptr;
  SharingManager* sharing = nullptr;
  // This computer's IPv4 address as text; nullopt when it has none.
  std::function<std::optional<std::string>()> host_address;
  std::function<void(const std::string&)> report;
};

// 1 when a branch for the version ran, else 0.
int CreateFirewallExceptions(const platform::WindowsVersionFields& version,
                             FirewallEnvironment& env);
// The real run for this system and program.
int CreateFirewallExceptions(FirewallBuild build);

// The steps, for tests of each on its own.
const char* ApplicationName(FirewallBuild build);
void AddSelfAsApp(FirewallEnvironment& env);
void AddAppAndPort(FirewallEnvironment& env);
void SetupIcsPortMappings(FirewallEnvironment& env);
HResult AddPortMappingsAllConnections(FirewallEnvironment& env);
HResult DeletePortMapping555(FirewallEnvironment& env);

// This computer's first IPv4 address from its host name; nullopt when it has none.
std::optional<std::string> GetHostIPv4Text();

}  // namespace velmora::firewall
