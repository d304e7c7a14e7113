// Power schemes on Linux. The GUID form is offered from what the machine has: the profiles of
// power-profiles-daemon (its "performance" profile is the High performance scheme), or, without
// the daemon, two schemes of our own on the X display: Balanced (its settings as they are) and
// High performance. Activating High performance also keeps the X display from blanking; activating
// another scheme puts the display's settings back. Numbered schemes with policies do not exist on
// Linux: those functions, and everything when neither the daemon nor a display is there, report
// kUnsupported.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/power/power_backend.h"
#include "platform/power/power_profiles.h"
#include "platform/power/x_display_keep_awake.h"

namespace velmora::platform {

class LinuxPowerBackend final : public PowerBackend {
 public:
  struct Options {
    std::string power_profiles_client = kPowerProfilesClient;
    std::string x_display;  // empty: $DISPLAY
  };
  LinuxPowerBackend() : LinuxPowerBackend(Options()) {}
  explicit LinuxPowerBackend(Options options);

  PowerStatus PowerGetActiveScheme(PowerSchemeGuid* active) override;
  PowerStatus PowerSetActiveScheme(const PowerSchemeGuid& scheme) override;
  PowerStatus PowerEnumerate(unsigned index, PowerSchemeGuid* scheme) override;
  PowerStatus PowerReadFriendlyName(const PowerSchemeGuid& scheme, std::string* name) override;

  PowerStatus GetActivePwrScheme(unsigned* index) override;
  PowerStatus ReadPwrScheme(unsigned index, PowerPolicy* policy) override;
  PowerStatus SetActivePwrScheme(unsigned index, const PowerPolicy& policy) override;
  PowerStatus EnumPwrSchemes(const SchemeVisitor& visit) override;
  PowerStatus WritePwrScheme(unsigned index, const std::string& name,
                             const std::string& description, const PowerPolicy& policy) override;
  PowerStatus DeletePwrScheme(unsigned index) override;

 private:
  enum class Source { kNone, kPowerProfiles, kDisplayOnly };
  // Where the schemes come from now, with the GUIDs of the schemes offered, in order.
  Source Schemes(std::vector<PowerSchemeGuid>* schemes) const;

  PowerProfiles profiles_;
  XDisplayKeepAwake keep_awake_;
};

}  // namespace velmora::platform
