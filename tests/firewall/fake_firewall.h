// In-memory firewall and connection-sharing services for the exceptions component's tests, with
// one-shot failures by call name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "firewall/firewall_policy.h"
#include "firewall/sharing_manager.h"

namespace velmora::firewall {

// Each fake owns one script, keyed by the name string its methods pass to Next. A misspelt name
// raises no error: the failure just never happens.
class FailureScript {
 public:
  // Repeated calls for one name queue up and are used in the order given, one per call.
  void FailOnce(const std::string& call, HResult hr) { failures_[call].push_back(hr); }
  // A second call for the same name replaces the result, and no method takes it back.
  void FailAlways(const std::string& call, HResult hr) { always_[call] = hr; }
  HResult Next(const std::string& call);
  // Names in the order called, including those a fake adds directly without asking for a result.
  std::vector<std::string> calls;

 private:
  std::map<std::string, std::vector<HResult>> failures_;
  std::map<std::string, HResult> always_;
};

// Tests fill and inspect apps and ports directly, while the code under test goes through the
// interface.
class FakeFirewallPolicy final : public FirewallPolicy {
 public:
  struct App {
    std::string path, name;
    // No Put method sets this, so an entry added through the interface counts as enabled.
    bool enabled = true;
  };
  struct Port {
    int port = 0, protocol = 0;
    std::string name;
    bool enabled = true;
  };

  std::vector<App> apps;
  std::vector<Port> ports;
  FailureScript script;
  HResult com_init_result = kOk;
  // UninitializeCom is counted here and leaves no name in script.calls.
  int uninitialize_calls = 0;

  HResult InitializeCom() override;
  void UninitializeCom() override { ++uninitialize_calls; }
  HResult CreateManager() override { return script.Next("CreateManager"); }
  HResult GetLocalPolicy() override { return script.Next("GetLocalPolicy"); }
  HResult GetCurrentProfile() override { return script.Next("GetCurrentProfile"); }
  // Returns nothing, so it cannot be made to fail; the log entry lets tests count the releases.
  void ReleaseProfile() override { script.calls.push_back("ReleaseProfile"); }
  HResult GetAuthorizedApplications() override { return script.Next("GetAuthorizedApplications"); }
  HResult FindApplication(const std::string& path) override;
  HResult GetApplicationEnabled(const std::string& path, bool* enabled) override;
  HResult NewApplication() override;
  HResult PutApplicationImageFileName(const std::string& path) override;
  HResult PutApplicationName(const std::string& name) override;
  HResult AddApplication() override;
  HResult GetGloballyOpenPorts() override { return script.Next("GetGloballyOpenPorts"); }
  HResult FindOpenPort(int port, int protocol) override;
  HResult GetOpenPortEnabled(int port, int protocol, bool* enabled) override;
  HResult NewOpenPort() override;
  HResult PutPortNumber(int port) override;
  HResult PutPortProtocol(int protocol) override;
  HResult PutPortName(const std::string& name) override;
  HResult AddOpenPort() override;

 private:
  // The entry under construction between a New call and its Add call.
  App new_app_;
  Port new_port_;
};

class FakeSharingManager final : public SharingManager {
 public:
  struct Mapping {
    int id = 0;
    PortMappingRequest request;
    bool enabled = false;
  };
  struct Connection {
    ConnectionProps props;
    // Both switches start on, so a test turns off what it wants refused.
    bool sharing_enabled = true;
    bool firewall_enabled = true;
    std::vector<Mapping> mappings;
  };

  // A connection's position here is the id the interface hands out.
  std::vector<Connection> connections;
  FailureScript script;

  // Unlike in the policy fake, this result comes from the script and can be failed by name.
  HResult InitializeCom() override { return script.Next("InitializeCom"); }
  HResult InitializeSecurity() override { return script.Next("InitializeSecurity"); }
  void UninitializeCom() override { script.calls.push_back("UninitializeCom"); }
  HResult Create() override { return script.Next("Create"); }
  HResult GetConnections(std::vector<int>* ids) override;
  HResult GetConnectionProps(int c, ConnectionProps* props) override;
  HResult GetSharingConfiguration(int c) override { return script.Next("GetSharingConfiguration"); }
  HResult GetSharingEnabled(int c, bool* enabled) override;
  HResult GetInternetFirewallEnabled(int c, bool* enabled) override;
  HResult AddPortMapping(int c, const PortMappingRequest& request, int* mapping) override;
  HResult EnablePortMapping(int c, int mapping) override;
  HResult GetPortMappings(int c, std::vector<PortMappingInfo>* mappings) override;
  HResult DeletePortMapping(int c, int mapping) override;

 private:
  // Starts well above the small ids, such as 7 and 8, that tests give their own mappings, so the
  // two do not collide.
  int next_id_ = 100;
};

}  // namespace velmora::firewall
