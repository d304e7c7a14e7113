/*
 * Stands in for a real Wi-Fi backend with answers set beforehand, and records the calls made to
 * it. The setters fill in networks, join results, status values and hooks; the backend methods
 * append their name, some with arguments, to calls_ and answer from that state. One mutex guards
 * all of it, but hooks run with the mutex released so that they can call back into the object, for
 * example to change the networks in the middle of a scan.
 */
#include "platform/wifi/scripted_wlan_backend.h"

#include <algorithm>

namespace velmora::platform {

void ScriptedWlanBackend::SetNetworks(std::vector<Network> networks) {
  std::lock_guard lock(mutex_);
  networks_ = std::move(networks);
}

void ScriptedWlanBackend::ScriptJoinResults(std::vector<int> results) {
  std::lock_guard lock(mutex_);
  join_results_ = std::move(results);
}

void ScriptedWlanBackend::SetServiceStatus(int status, int windows_setting) {
  std::lock_guard lock(mutex_);
  service_status_ = status;
  windows_setting_ = windows_setting;
}

void ScriptedWlanBackend::SetCurrentNetwork(std::string ssid) {
  std::lock_guard lock(mutex_);
  current_ = std::move(ssid);
}

std::vector<std::string> ScriptedWlanBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// The caller must hold mutex_ while it uses the pointer, which leads into networks_ and dies when
// SetNetworks replaces them.
const ScriptedWlanBackend::Network* ScriptedWlanBackend::Find(const std::string& ssid) const {
  auto it = std::find_if(networks_.begin(), networks_.end(),
                         [&](const Network& n) { return n.info.ssid == ssid; });
  return it == networks_.end() ? nullptr : &*it;
}

void ScriptedWlanBackend::SetListHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  list_hook_ = std::move(hook);
}

void ScriptedWlanBackend::SetJoinHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  join_hook_ = std::move(hook);
}

int ScriptedWlanBackend::ListAP(APList& list, int flags) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = list_hook_;
  }
  if (hook)
    hook();
  // The state is read only after the hook, so networks the hook sets appear in this very list.
  std::lock_guard lock(mutex_);
  calls_.push_back("ListAP");
  list.Clear();
  for (const Network& n : networks_)
    list.Add(n.info);
  return 0;
}

int ScriptedWlanBackend::GetAvailableNetworkAuth(const std::string& interface_text,
                                                 const std::string& ssid) {
  std::lock_guard lock(mutex_);
  calls_.push_back("GetAvailableNetworkAuth " + interface_text + " " + ssid);
  const Network* n = Find(ssid);
  return n ? n->auth : kWlanAuthUnknown;
}

std::string ScriptedWlanBackend::GetWEPKey(const std::string& interface_text,
                                           const std::string& ssid) {
  std::lock_guard lock(mutex_);
  calls_.push_back("GetWEPKey " + interface_text + " " + ssid);
  const Network* n = Find(ssid);
  return n ? n->stored_key : "";
}

int ScriptedWlanBackend::WlanJoin(const std::string& interface_text, const std::string& ssid,
                                  const std::string& key, int auth) {
  std::function<void()> hook;
  {
    // The call is logged before the hook runs, so the hook already finds it in Calls().
    std::lock_guard lock(mutex_);
    // The key is logged as "xxxx" whatever its length; without one, two spaces stand between the
    // SSID and the auth number.
    calls_.push_back("WlanJoin " + interface_text + " " + ssid + " " + (key.empty() ? "" : "xxxx") +
                     " " + std::to_string(auth));
    hook = join_hook_;
  }
  if (hook)
    hook();
  std::lock_guard lock(mutex_);
  int result = 0;
  // A join takes one scripted result: with {-1, 0} the first fails and leaves current_ alone, the
  // second succeeds, and later ones return the default 0.
  if (!join_results_.empty()) {
    result = join_results_.front();
    join_results_.erase(join_results_.begin());
  }
  if (result >= 0)
    current_ = ssid;
  return result;
}

std::string ScriptedWlanBackend::GetCurrrentWlanJoinName() {
  std::lock_guard lock(mutex_);
  calls_.push_back("GetCurrrentWlanJoinName");
  return current_;
}

int ScriptedWlanBackend::DeleteFixProfile(const std::string& first, const std::string& second) {
  std::lock_guard lock(mutex_);
  calls_.push_back("DeleteFixProfile");
  return 0;
}

int ScriptedWlanBackend::GetWZCServiceStatus() {
  std::lock_guard lock(mutex_);
  calls_.push_back("GetWZCServiceStatus");
  return service_status_;
}

int ScriptedWlanBackend::GetWZCServiceWindowsSetting(int flags) {
  std::lock_guard lock(mutex_);
  calls_.push_back("GetWZCServiceWindowsSetting");
  return windows_setting_;
}

}  // namespace velmora::platform
