// The Wi-Fi backend on NetworkManager, driven through nmcli with an argument vector (never a
// shell). Keys never appear on a command line: they reach nmcli through a private file that is
// removed right after use. Profiles this backend creates are named "Velmora3 <SSID>".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wifi/wlan_join.h"

namespace velmora::platform {

// Runs nmcli with `args`; returns 0 with its standard output and exit code, or -errno when it
// cannot run.
using NmcliRunner =
    std::function<int(const std::vector<std::string>& args, std::string* output, int* exit_code)>;

class NmWlanBackend final : public WlanBackend {
 public:
  static constexpr const char* kProfilePrefix = "Velmora3 ";

  // The real nmcli (looked up in /usr/bin and /bin); a runner for tests.
  NmWlanBackend();
  NmWlanBackend(NmcliRunner runner, std::string secrets_folder);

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
  struct Ap {
    SAPInfo info;
    std::string security;
    bool active = false;
  };
  // Output lines of a successful run; false when nmcli failed.
  bool Run(const std::vector<std::string>& args, std::vector<std::string>* lines);
  std::vector<Ap> Scan();
  // Name of a stored Wi-Fi profile for the network, "" when none.
  std::string FindProfile(const std::string& ssid);
  int Activate(const std::string& profile, const std::string& interface_text,
               const std::string& secret_setting, const std::string& key);

  NmcliRunner runner_;
  std::string secrets_folder_;
};

// Splits one line of nmcli's terse output ("-t -e yes") into its fields.
std::vector<std::string> SplitTerseLine(const std::string& line);
// The authentication type of nmcli's SECURITY text ("WPA2", "WPA1 WPA2", "WEP", "", ...).
int AuthFromSecurity(const std::string& security);

}  // namespace velmora::platform
