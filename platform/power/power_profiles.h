// The power profiles of power-profiles-daemon ("power-saver", "balanced", "performance"), through
// its command-line client.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::platform {

inline constexpr char kPowerProfilesClient[] = "/usr/bin/powerprofilesctl";

class PowerProfiles {
 public:
  explicit PowerProfiles(std::string client_path = kPowerProfilesClient)
      : client_path_(std::move(client_path)) {}

  // The profiles the daemon offers, in its order; nullopt when the daemon or its client is not
  // there.
  std::optional<std::vector<std::string>> List() const;
  std::optional<std::string> Active() const;
  bool Activate(const std::string& profile) const;

 private:
  std::string client_path_;
};

}  // namespace velmora::platform
