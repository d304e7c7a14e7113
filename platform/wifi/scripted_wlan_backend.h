// A Wi-Fi backend with scripted answers for tests and machines without Wi-Fi. It records the
// calls (keys are recorded as "xxxx", never in the clear).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wifi/wlan_join.h"

namespace velmora::platform {

class ScriptedWlanBackend final : public WlanBackend {
 public:
  struct Network {
    SAPInfo info;
    int auth = kWlanAuthOpen;
    std::string stored_key;
  };

  void SetNetworks(std::vector<Network> networks);
  // Results of the next WlanJoin calls, in order; afterwards joins succeed with 0.
  void ScriptJoinResults(std::vector<int> results);
  void SetServiceStatus(int status, int windows_setting);
  void SetCurrentNetwork(std::string ssid);
  std::vector<std::string> Calls() const;
  // Runs at the start of every ListAP, on the caller's thread (a slow or blocked scan).
  void SetListHook(std::function<void()> hook);
  // Runs at the start of every WlanJoin, after the call is recorded (a slow connect).
  void SetJoinHook(std::function<void()> hook);

  int ListAP(APList& list, int flags) override;
  int GetAvailableNetworkAuth(const std::string& interface_text, const std::string& ssid) override;
  std::string GetWEPKey(const std::string& interface_text, const std::string& ssid) override;
  int WlanJoin(const std::string& interface_text, const std::string& ssid, const std::string& key,
               int auth) override;
  std::string GetCurrrentWlanJoinName() override;
  int DeleteFixProfile(const std::string& first, const std::string& second) override;
  int GetWZCServiceStatus() override;
  int GetWZCServiceWindowsSetting(int flags) override;

 private:
  const Network* Find(const std::string& ssid) const;

  mutable std::mutex mutex_;
  std::vector<Network> networks_;
  std::vector<int> join_results_;
  std::string current_;
  int service_status_ = 0;
  int windows_setting_ = 1;
  std::vector<std::string> calls_;
  std::function<void()> list_hook_;
  std::function<void()> join_hook_;
};

}  // namespace velmora::platform
