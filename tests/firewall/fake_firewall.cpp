/*
 * Keeps firewall entries and port mappings in plain vectors and lets a FailureScript decide what
 * each scripted call returns. An entry is built in steps: a New call clears the pending entry, the
 * Put calls fill it and the Add call copies it into the list. Many methods change their state or
 * outputs before asking the script, so a failing result does not mean that nothing happened; the
 * Add calls are the exception and store nothing on failure.
 */
#include "tests/firewall/fake_firewall.h"

#include <algorithm>

namespace velmora::firewall {

// The call is logged first, so failed calls show up too. A lasting failure wins over queued ones
// and leaves the queue untouched. With two results A and B queued for a name, three calls return
// A, B and kOk.
HResult FailureScript::Next(const std::string& call) {
  calls.push_back(call);
  if (auto it = always_.find(call); it != always_.end())
    return it->second;
  auto it = failures_.find(call);
  if (it == failures_.end() || it->second.empty())
    return kOk;
  const HResult hr = it->second.front();
  it->second.erase(it->second.begin());
  return hr;
}

// Goes past Next, so a failure scripted for "InitializeCom" has no effect here; tests set
// com_init_result instead.
HResult FakeFirewallPolicy::InitializeCom() {
  script.calls.push_back("InitializeCom");
  return com_init_result;
}

// A scripted failure hides the list. Otherwise a missing path gives kNotFound, which lets callers
// tell "not there" from a broken call.
HResult FakeFirewallPolicy::FindApplication(const std::string& path) {
  const HResult hr = script.Next("FindApplication");
  if (Failed(hr))
    return hr;
  return std::any_of(apps.begin(), apps.end(), [&](const App& a) { return a.path == path; })
             ? kOk
             : kNotFound;
}

// enabled is written even when the script returns a failure, and stays as the caller set it when
// no entry has this path.
HResult FakeFirewallPolicy::GetApplicationEnabled(const std::string& path, bool* enabled) {
  const HResult hr = script.Next("GetApplicationEnabled");
  for (const App& a : apps)
    if (a.path == path)
      *enabled = a.enabled;
  return hr;
}

HResult FakeFirewallPolicy::NewApplication() {
  new_app_ = App{};
  return script.Next("NewApplication");
}

HResult FakeFirewallPolicy::PutApplicationImageFileName(const std::string& path) {
  new_app_.path = path;
  return script.Next("PutApplicationImageFileName");
}

HResult FakeFirewallPolicy::PutApplicationName(const std::string& name) {
  new_app_.name = name;
  return script.Next("PutApplicationName");
}

// The pending entry is copied, not cleared, so a second call without NewApplication adds it again.
HResult FakeFirewallPolicy::AddApplication() {
  const HResult hr = script.Next("AddApplication");
  if (!Failed(hr))
    apps.push_back(new_app_);
  return hr;
}

HResult FakeFirewallPolicy::FindOpenPort(int port, int protocol) {
  const HResult hr = script.Next("FindOpenPort");
  if (Failed(hr))
    return hr;
  // Port and protocol must both match: a TCP entry for 1041 does not answer a query for UDP 1041.
  return std::any_of(ports.begin(), ports.end(),
                     [&](const Port& p) { return p.port == port && p.protocol == protocol; })
             ? kOk
             : kNotFound;
}

HResult FakeFirewallPolicy::GetOpenPortEnabled(int port, int protocol, bool* enabled) {
  const HResult hr = script.Next("GetOpenPortEnabled");
  for (const Port& p : ports)
    if (p.port == port && p.protocol == protocol)
      *enabled = p.enabled;
  return hr;
}

HResult FakeFirewallPolicy::NewOpenPort() {
  new_port_ = Port{};
  return script.Next("NewOpenPort");
}

HResult FakeFirewallPolicy::PutPortNumber(int port) {
  new_port_.port = port;
  return script.Next("PutPortNumber");
}

HResult FakeFirewallPolicy::PutPortProtocol(int protocol) {
  new_port_.protocol = protocol;
  return script.Next("PutPortProtocol");
}

HResult FakeFirewallPolicy::PutPortName(const std::string& name) {
  new_port_.name = name;
  return script.Next("PutPortName");
}

HResult FakeFirewallPolicy::AddOpenPort() {
  const HResult hr = script.Next("AddOpenPort");
  if (!Failed(hr))
    ports.push_back(new_port_);
  return hr;
}

// The ids are positions in connections, so they stay valid as long as a test only appends to it.
HResult FakeSharingManager::GetConnections(std::vector<int>* ids) {
  ids->clear();
  for (int i = 0; i < static_cast<int>(connections.size()); ++i)
    ids->push_back(i);
  return script.Next("GetConnections");
}

// An id out of range makes at() throw before the call is logged; the other methods that look up a
// connection by id use the same access.
HResult FakeSharingManager::GetConnectionProps(int c, ConnectionProps* props) {
  *props = connections.at(static_cast<size_t>(c)).props;
  return script.Next("GetConnectionProps");
}

HResult FakeSharingManager::GetSharingEnabled(int c, bool* enabled) {
  *enabled = connections.at(static_cast<size_t>(c)).sharing_enabled;
  return script.Next("GetSharingEnabled");
}

HResult FakeSharingManager::GetInternetFirewallEnabled(int c, bool* enabled) {
  *enabled = connections.at(static_cast<size_t>(c)).firewall_enabled;
  return script.Next("GetInternetFirewallEnabled");
}

// On a scripted failure mapping keeps its old value and no id is used up.
HResult FakeSharingManager::AddPortMapping(int c, const PortMappingRequest& request, int* mapping) {
  const HResult hr = script.Next("AddPortMapping");
  if (Failed(hr))
    return hr;
  *mapping = next_id_++;
  // A new mapping starts disabled and needs EnablePortMapping with the id returned here.
  connections.at(static_cast<size_t>(c)).mappings.push_back({*mapping, request, false});
  return hr;
}

// An unknown mapping id changes nothing but still gets the script's result, kOk by default.
HResult FakeSharingManager::EnablePortMapping(int c, int mapping) {
  for (Mapping& m : connections.at(static_cast<size_t>(c)).mappings)
    if (m.id == mapping)
      m.enabled = true;
  return script.Next("EnablePortMapping");
}

HResult FakeSharingManager::GetPortMappings(int c, std::vector<PortMappingInfo>* mappings) {
  mappings->clear();
  for (const Mapping& m : connections.at(static_cast<size_t>(c)).mappings)
    mappings->push_back({m.id, m.request.protocol, m.request.external_port});
  return script.Next("GetPortMappings");
}

// The mapping is gone even if the script then reports a failure.
HResult FakeSharingManager::DeletePortMapping(int c, int mapping) {
  auto& list = connections.at(static_cast<size_t>(c)).mappings;
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const Mapping& m) { return m.id == mapping; }),
      list.end());
  return script.Next("DeletePortMapping");
}

}  // namespace velmora::firewall
