/*
 * Enters the program, its port or a set of port mappings in the firewall, choosing by Windows
 * version and build. CreateFirewallExceptions picks one of two paths: application and port entries
 * go through env.policy inside WithProfile, and port mappings go through env.sharing on
 * connections that are shared or firewalled. Each path opens and closes COM itself. Steps return
 * an HResult and report their failures as text, but the top level drops these results, so the
 * report is the only trace of what went wrong.
 */
#include "firewall/firewall_exceptions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "firewall/linux_firewall.h"
#include "platform/system/special_folders.h"

namespace velmora::firewall {
namespace {

using platform::WindowsVersionFields;

// The one port number serves as both the external and the internal port of a mapping.
struct PortMappingEntry {
  int protocol;
  int port;
};

// Three UDP ports, then TCP 1040 to 1050.
constexpr PortMappingEntry kPortMappings[] = {
    {kProtocolUdp, 1047}, {kProtocolUdp, 1048}, {kProtocolUdp, 1049}, {kProtocolTcp, 1040},
    {kProtocolTcp, 1041}, {kProtocolTcp, 1042}, {kProtocolTcp, 1043}, {kProtocolTcp, 1044},
    {kProtocolTcp, 1045}, {kProtocolTcp, 1046}, {kProtocolTcp, 1047}, {kProtocolTcp, 1048},
    {kProtocolTcp, 1049}, {kProtocolTcp, 1050},
};

void Report(FirewallEnvironment& env, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Text beyond 511 characters is cut off by vsnprintf, and without a report callback the message is
// dropped.
void Report(FirewallEnvironment& env, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (env.report)
    env.report(buffer);
}

// The uint32_t step keeps the output at eight hex digits; sign-extended into a 64-bit unsigned
// long, a result of -1 would print sixteen.
unsigned long Hex(HResult hr) {
  return static_cast<uint32_t>(hr);
}

// A failure is reported with its step's message and returned.
HResult Check(FirewallEnvironment& env, HResult hr, const char* step) {
  if (Failed(hr))
    Report(env, "%s failed: 0x%08lx\n", step, Hex(hr));
  return hr;
}

// An empty text cannot be made into the interfaces' string type.
HResult AllocString(FirewallEnvironment& env, const std::string& text) {
  return text.empty() ? Check(env, kOutOfMemory, "SysAllocString") : kOk;
}

// Each step runs only if the one before it succeeded, and hr keeps the first failure. Nothing is
// released here; WithProfile does that for success and failure alike.
HResult WindowsFirewallInitialize(FirewallEnvironment& env) {
  FirewallPolicy& p = *env.policy;
  HResult hr = Check(env, p.CreateManager(), "CoCreateInstance");
  if (!Failed(hr))
    hr = Check(env, p.GetLocalPolicy(), "get_LocalPolicy");
  if (!Failed(hr))
    hr = Check(env, p.GetCurrentProfile(), "get_CurrentProfile");
  return hr;
}

HResult WindowsFirewallAppIsEnabled(FirewallEnvironment& env, const std::string& path,
                                    bool* enabled) {
  FirewallPolicy& p = *env.policy;
  *enabled = false;
  HResult hr = Check(env, p.GetAuthorizedApplications(), "get_AuthorizedApplications");
  if (Failed(hr) || Failed(hr = AllocString(env, path)))
    return hr;
  // A failed lookup means the application is not listed, which is no error: enabled stays false,
  // the result is kOk, and WindowsFirewallAddApp goes on to add it.
  if (!Failed(p.FindApplication(path))) {
    hr = Check(env, p.GetApplicationEnabled(path, enabled), "get_Enabled");
    if (Failed(hr))
      return hr;
  }
  Report(env,
         *enabled ? "Authorized application %s is enabled in the firewall.\n"
                  : "Authorized application %s is disabled in the firewall.\n",
         path.c_str());
  return kOk;
}

HResult WindowsFirewallAddApp(FirewallEnvironment& env, const std::string& path,
                              const std::string& name) {
  FirewallPolicy& p = *env.policy;
  bool enabled = false;
  // A failure inside the check is reported twice, first by its own step and then under the
  // function's name.
  HResult hr =
      Check(env, WindowsFirewallAppIsEnabled(env, path, &enabled), "WindowsFirewallAppIsEnabled");
  // An enabled entry ends the work here with kOk, so repeated runs add nothing. An entry that is
  // listed but disabled goes through the full add below.
  if (Failed(hr) || enabled)
    return hr;
  if (Failed(hr = Check(env, p.GetAuthorizedApplications(), "get_AuthorizedApplications")))
    return hr;
  // The new entry gets its path and name before AddApplication puts it in the collection; a
  // failure on the way returns with nothing added.
  if (Failed(hr = Check(env, p.NewApplication(), "CoCreateInstance")))
    return hr;
  if (Failed(hr = AllocString(env, path)))
    return hr;
  if (Failed(hr = Check(env, p.PutApplicationImageFileName(path), "put_ProcessImageFileName")))
    return hr;
  if (Failed(hr = AllocString(env, name)))
    return hr;
  if (Failed(hr = Check(env, p.PutApplicationName(name), "put_Name")))
    return hr;
  if (Failed(hr = Check(env, p.AddApplication(), "Add")))
    return hr;
  Report(env, "Authorized application %s is now enabled in the firewall.\n", path.c_str());
  return kOk;
}

HResult WindowsFirewallPortIsEnabled(FirewallEnvironment& env, bool* enabled) {
  FirewallPolicy& p = *env.policy;
  *enabled = false;
  HResult hr = Check(env, p.GetGloballyOpenPorts(), "get_GloballyOpenPorts");
  if (Failed(hr))
    return hr;
  // As with applications, a port that is not found counts as closed and not as a failure.
  if (!Failed(p.FindOpenPort(kAgentPort, kProtocolTcp))) {
    hr = Check(env, p.GetOpenPortEnabled(kAgentPort, kProtocolTcp, enabled), "get_Enabled");
    if (Failed(hr))
      return hr;
  }
  Report(
      env,
      *enabled ? "Port %ld is open in the firewall.\n" : "Port %ld is not open in the firewall.\n",
      static_cast<long>(kAgentPort));
  return kOk;
}

// Follows the same course as WindowsFirewallAddApp for the fixed TCP port kAgentPort: an open port
// returns early, otherwise number, protocol and name are set before AddOpenPort.
HResult WindowsFirewallPortAdd(FirewallEnvironment& env) {
  FirewallPolicy& p = *env.policy;
  bool enabled = false;
  HResult hr =
      Check(env, WindowsFirewallPortIsEnabled(env, &enabled), "WindowsFirewallPortIsEnabled");
  if (Failed(hr) || enabled)
    return hr;
  if (Failed(hr = Check(env, p.GetGloballyOpenPorts(), "get_GloballyOpenPorts")))
    return hr;
  if (Failed(hr = Check(env, p.NewOpenPort(), "CoCreateInstance")))
    return hr;
  if (Failed(hr = Check(env, p.PutPortNumber(kAgentPort), "put_Port")))
    return hr;
  if (Failed(hr = Check(env, p.PutPortProtocol(kProtocolTcp), "put_Protocol")))
    return hr;
  if (Failed(hr = AllocString(env, kAgentPortName)))
    return hr;
  if (Failed(hr = Check(env, p.PutPortName(kAgentPortName), "put_Name")))
    return hr;
  if (Failed(hr = Check(env, p.AddOpenPort(), "Add")))
    return hr;
  Report(env, "Port %ld is now open in the firewall.\n", static_cast<long>(kAgentPort));
  return kOk;
}

// Runs `step` on an opened profile between COM set-up and clean-up.
template <typename Step>
void WithProfile(FirewallEnvironment& env, Step step) {
  FirewallPolicy& p = *env.policy;
  const HResult init = p.InitializeCom();
  // kChangedMode means that COM already runs on this thread in another mode. It can still be used,
  // so only other failures stop here.
  if (init != kChangedMode && Failed(init)) {
    Report(env, "CoInitializeEx failed: 0x%08lx\n", Hex(init));
    return;
  }
  const HResult hr = WindowsFirewallInitialize(env);
  if (Failed(hr))
    Report(env, "WindowsFirewallInitialize failed: 0x%08lx\n", Hex(hr));
  else
    step();
  // Runs even if opening the profile failed partway, and before COM is closed, since the
  // interfaces must be let go first.
  p.ReleaseProfile();
  // Only a successful set-up is balanced by a clean-up; after kChangedMode the COM set-up belongs
  // to someone else and must stay.
  if (!Failed(init))
    p.UninitializeCom();
}

bool IsSharedHostConnection(const ConnectionProps& props) {
  // The flag alone is not enough: connections whose media type is one of the two shared-access
  // host kinds are turned down even with it set.
  return (props.characteristics & kConnectionSharedOrFirewalled) != 0 &&
         props.media_type != kMediaSharedAccessHostLan &&
         props.media_type != kMediaSharedAccessHostRas;
}

HResult AddPortMappings(FirewallEnvironment& env, int connection) {
  SharingManager& s = *env.sharing;
  const std::optional<std::string> address =
      env.host_address ? env.host_address() : GetHostIPv4Text();
  // Without an address of our own there is nothing a mapping could point to.
  if (!address) {
    Report(env, "failed to add asymmetric port mapping!\r\n");
    return kFail;
  }
  HResult hr = kOk;
  for (const PortMappingEntry& entry : kPortMappings) {
    bool sharing = false, firewall = false;
    hr = s.GetSharingEnabled(connection, &sharing);
    if (!Failed(hr))
      hr = s.GetInternetFirewallEnabled(connection, &firewall);
    // A failed query leaves its flag false, so an entry is also skipped here when the state could
    // not be read. One flag is enough to go on.
    if (!sharing && !firewall) {
      Report(env, "sharing and/or firewall not enabled on this connection!\r\n");
      continue;
    }
    char name[64];
    std::snprintf(
        name, sizeof name,
        entry.protocol == kProtocolTcp ? "Port Mapping (TCP:%i)" : "Port Mapping (UDP:%i)",
        entry.port);
    // Receives the id of the new mapping, which EnablePortMapping needs because adding and
    // enabling are separate steps.
    int mapping = 0;
    hr = s.AddPortMapping(connection, {name, entry.protocol, entry.port, entry.port, *address},
                          &mapping);
    if (Failed(hr)) {
      Report(env, "failed to add asymmetric port mapping!\r\n");
      continue;
    }
    Report(env, "just added NAT_PROTOCOL_TCP, 555, 444!\r\n");
    hr = s.EnablePortMapping(connection, mapping);
    Report(env, "just enabled port mapping!\r\n");
  }
  // This is the result of the last call made for the last entry, here TCP 1050; failures of
  // earlier entries show only in the report.
  return hr;
}

// The shared-or-firewalled connections of the manager, in its order; messages as it goes.
HResult ForEachSharedConnection(FirewallEnvironment& env, const std::function<bool(int)>& visit) {
  SharingManager& s = *env.sharing;
  std::vector<int> connections;
  HResult hr = s.GetConnections(&connections);
  if (Failed(hr)) {
    Report(env, "failed to get EveryConnectionCollection!\r\n");
    return hr;
  }
  for (const int connection : connections) {
    ConnectionProps props;
    // A connection whose properties cannot be read is passed over, but if it is the last one
    // examined, its failure becomes the result of the walk.
    hr = s.GetConnectionProps(connection, &props);
    if (Failed(hr)) {
      Report(env, "failed to get NetConnectionProps!\r\n");
      continue;
    }
    // The visitor is called only for matching connections, and its false return ends the walk.
    if (IsSharedHostConnection(props) && !visit(connection))
      break;
  }
  return hr;
}

}  // namespace

const char* ApplicationName(FirewallBuild build) {
  return build == FirewallBuild::kRestartAgent ? "zorel" : "Kestrane";
}

void AddSelfAsApp(FirewallEnvironment& env) {
  WithProfile(env, [&] {
    const HResult hr = WindowsFirewallAddApp(env, env.program_path, ApplicationName(env.build));
    if (Failed(hr))
      Report(env, "WindowsFirewallAddApp failed: 0x%08lx\n", Hex(hr));
  });
}

void AddAppAndPort(FirewallEnvironment& env) {
  WithProfile(env, [&] {
    HResult hr = WindowsFirewallAddApp(env, env.program_path, "Windows Messenger");
    if (Failed(hr)) {
      Report(env, "WindowsFirewallAddApp failed: 0x%08lx\n", Hex(hr));
      return;
    }
    // Reached only when the application step did not fail; an application that is already enabled
    // counts as success, so the port is still handled.
    hr = WindowsFirewallPortAdd(env);
    if (Failed(hr))
      Report(env, "WindowsFirewallPortAdd failed: 0x%08lx\n", Hex(hr));
  });
}

HResult AddPortMappingsAllConnections(FirewallEnvironment& env) {
  HResult result = kOk;
  const HResult walk = ForEachSharedConnection(env, [&](int connection) {
    // The configuration is fetched before the connection's mappings are touched. If that fails,
    // the walk still moves on to the next connection.
    result = env.sharing->GetSharingConfiguration(connection);
    if (Failed(result)) {
      Report(env, "can't make INetSharingConfiguration object!\r\n");
      return true;
    }
    result = AddPortMappings(env, connection);
    return true;
  });
  // A failed walk outranks the visitor's result. Otherwise the last matching connection decides,
  // and with no match the result stays kOk.
  return Failed(walk) ? walk : result;
}

HResult DeletePortMapping555(FirewallEnvironment& env) {
  SharingManager& s = *env.sharing;
  std::optional<int> found;
  const HResult walk = ForEachSharedConnection(env, [&](int connection) {
    found = connection;
    // Stops at the first match, so only that connection is searched for the mapping.
    return false;
  });
  if (Failed(walk))
    return walk;
  if (!found) {
    Report(env, "failed to find a valid connection!\r\n");
    return kFail;
  }
  HResult hr = s.GetSharingConfiguration(*found);
  if (Failed(hr)) {
    Report(env, "can't make INetSharingConfiguration object!\r\n");
    return hr;
  }
  std::vector<PortMappingInfo> mappings;
  hr = s.GetPortMappings(*found, &mappings);
  if (Failed(hr)) {
    Report(env, "can't get PortMapping collection!\r\n");
    return hr;
  }
  for (const PortMappingInfo& m : mappings) {
    // Both protocol and external port must match, so a UDP mapping on 555 stays. Only the first
    // match is deleted; with none, hr is still kOk from reading the list.
    if (m.protocol != kProtocolTcp || m.external_port != 555)
      continue;
    hr = s.DeletePortMapping(*found, m.id);
    Report(env, "just deleted a port mapping!\r\n");
    break;
  }
  return hr;
}

void SetupIcsPortMappings(FirewallEnvironment& env) {
  SharingManager& s = *env.sharing;
  // A failed set-up does not stop the work; it only decides whether COM is closed at the end.
  const HResult init = s.InitializeCom();
  s.InitializeSecurity();
  if (Failed(s.Create())) {
    Report(env, "failed to create NetSharingManager object\r\n");
  } else {
    // The old mapping is removed before the new ones are added, and the adding goes ahead whatever
    // the removal returned.
    DeletePortMapping555(env);
    AddPortMappingsAllConnections(env);
  }
  if (!Failed(init))
    s.UninitializeCom();
}

// Returns 1 when the version and build have a rule, even if the steps failed, and 0 when nothing
// was tried. Version 5.1 with "Service Pack 1" gets port mappings and any other 5.1 gets the
// application entry; 6.2 gives 1 for the main program but 0 for the restart agent.
int CreateFirewallExceptions(const platform::WindowsVersionFields& v, FirewallEnvironment& env) {
  if (v.platform_id != WindowsVersionFields::kWindowsNt)
    return 0;
  if (v.major == 5 && v.minor == 1) {
    if (v.service_pack == "Service Pack 1")
      SetupIcsPortMappings(env);
    else
      AddSelfAsApp(env);
    return 1;
  }
  const bool vista_or_7 = v.major == 6 && (v.minor == 0 || v.minor == 1);
  if (env.build == FirewallBuild::kRestartAgent && vista_or_7) {
    AddSelfAsApp(env);
    // Once AddSelfAsApp has enabled this same path, the application step in here returns early and
    // the port is what remains to be added.
    AddAppAndPort(env);
    return 1;
  }
  if (env.build == FirewallBuild::kMainProgram && (vista_or_7 || (v.major == 6 && v.minor == 2))) {
    AddSelfAsApp(env);
    return 1;
  }
  return 0;
}

int CreateFirewallExceptions(FirewallBuild build) {
  // The environment holds plain pointers to these two objects, so they must outlive the call
  // below.
  LinuxFirewallPolicy policy;
  LinuxSharingManager sharing;
  FirewallEnvironment env;
  env.build = build;
  env.program_path = platform::ProgramExecutablePath();
  env.policy = &policy;
  env.sharing = &sharing;
  env.report = [](const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  };
  return CreateFirewallExceptions(platform::HostWindowsVersion(), env);
}

std::optional<std::string> GetHostIPv4Text() {
  // Zero-filled and offered one byte short, the buffer stays terminated even if gethostname cuts a
  // long name.
  char host[64] = {};
  if (::gethostname(host, sizeof host - 1) != 0)
    return std::nullopt;
  addrinfo hints = {};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list)
    return std::nullopt;
  // Only the first address of the list is used, so a host with several gets whichever the resolver
  // puts first.
  const auto* addr = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text);
  ::freeaddrinfo(list);
  return std::string(text);
}

}  // namespace velmora::firewall
