// The firewall and connection-sharing services of this system: there are none of the Windows
// kind, so every session ends at its first step with "class not registered" and changes nothing.
#pragma once

#include "firewall/firewall_policy.h"
#include "firewall/sharing_manager.h"

namespace velmora::firewall {

// Answers with fixed result codes: set-up succeeds, creating an object fails with
// kClassNotRegistered, and the remaining calls that return a code give kNotImplemented. Neither
// class holds state or writes to an out-parameter, so no answer depends on call order. A caller
// that checks results with Failed gets through set-up, stops at CreateManager or Create, and still
// owes the UninitializeCom that pairs with the successful set-up.
class LinuxFirewallPolicy final : public FirewallPolicy {
 public:
  HResult InitializeCom() override { return kOk; }
  void UninitializeCom() override {}
  // 0x80040154 held in a signed 32-bit HResult is -2147221164, below zero, so Failed returns true.
  HResult CreateManager() override { return kClassNotRegistered; }
  HResult GetLocalPolicy() override { return kNotImplemented; }
  HResult GetCurrentProfile() override { return kNotImplemented; }
  void ReleaseProfile() override {}
  HResult GetAuthorizedApplications() override { return kNotImplemented; }
  // The interface takes any failure here as "no such entry", so a caller that got this far would
  // go on to NewApplication, which fails too.
  HResult FindApplication(const std::string&) override { return kNotImplemented; }
  // The bool is left unwritten; it has a meaning only after a successful result.
  HResult GetApplicationEnabled(const std::string&, bool*) override { return kNotImplemented; }
  HResult NewApplication() override { return kClassNotRegistered; }
  HResult PutApplicationImageFileName(const std::string&) override { return kNotImplemented; }
  HResult PutApplicationName(const std::string&) override { return kNotImplemented; }
  HResult AddApplication() override { return kNotImplemented; }
  HResult GetGloballyOpenPorts() override { return kNotImplemented; }
  HResult FindOpenPort(int, int) override { return kNotImplemented; }
  HResult GetOpenPortEnabled(int, int, bool*) override { return kNotImplemented; }
  HResult NewOpenPort() override { return kClassNotRegistered; }
  HResult PutPortNumber(int) override { return kNotImplemented; }
  HResult PutPortProtocol(int) override { return kNotImplemented; }
  HResult PutPortName(const std::string&) override { return kNotImplemented; }
  HResult AddOpenPort() override { return kNotImplemented; }
};

class LinuxSharingManager final : public SharingManager {
 public:
  HResult InitializeCom() override { return kOk; }
  HResult InitializeSecurity() override { return kOk; }
  void UninitializeCom() override {}
  HResult Create() override { return kClassNotRegistered; }
  // The vector stays as the caller passed it, so an empty one still lists no connections.
  HResult GetConnections(std::vector<int>*) override { return kNotImplemented; }
  HResult GetConnectionProps(int, ConnectionProps*) override { return kNotImplemented; }
  HResult GetSharingConfiguration(int) override { return kNotImplemented; }
  HResult GetSharingEnabled(int, bool*) override { return kNotImplemented; }
  HResult GetInternetFirewallEnabled(int, bool*) override { return kNotImplemented; }
  HResult AddPortMapping(int, const PortMappingRequest&, int*) override { return kNotImplemented; }
  HResult EnablePortMapping(int, int) override { return kNotImplemented; }
  HResult GetPortMappings(int, std::vector<PortMappingInfo>*) override { return kNotImplemented; }
  HResult DeletePortMapping(int, int) override { return kNotImplemented; }
};

}  // namespace velmora::firewall
