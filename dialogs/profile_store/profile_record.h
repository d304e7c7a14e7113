// One stored profile: everything needed to reach one receiver again.
#pragma once

#include <string>

namespace velmora::dialogs {

struct ProfileRecord {
  std::string ProfileGroup;
  std::string ProfileName;
  std::string SSID;
  std::string ServerIP;
  std::string UserName;
  std::string LoginCode;  // clear in memory, protected in the file
  std::string WPAKey;     // clear in memory, protected in the file

  bool operator==(const ProfileRecord&) const = default;
};

}  // namespace velmora::dialogs
