/*
 * Maps scheme GUIDs to power-profiles-daemon profiles and to the X display's keep-awake state.
 * Schemes decides afresh on each call which source is in use, and the get, set and enumerate calls
 * build on its answer. Setting a scheme switches the daemon's profile first, if there is one, and
 * then applies or releases the display settings. The display decides the result only when it is
 * the sole source.
 */
#include "platform/power/linux_power_backend.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora::platform {
namespace {

struct KnownScheme {
  const PowerSchemeGuid* guid;
  const char* profile;
  const char* friendly_name;
};

// The one table for both directions: ByGuid finds the profile to activate, ByProfile turns the
// client's answer into a GUID. A profile without a row here is not offered.
constexpr std::array<KnownScheme, 3> kKnownSchemes = {{
    {&kPowerSaverScheme, "power-saver", "Power saver"},
    {&kBalancedScheme, "balanced", "Balanced"},
    {&kHighPerformanceScheme, "performance", "High performance"},
}};

const KnownScheme* ByGuid(const PowerSchemeGuid& guid) {
  for (const auto& known : kKnownSchemes) {
    if (*known.guid == guid)
      return &known;
  }
  return nullptr;
}

const KnownScheme* ByProfile(const std::string& profile) {
  for (const auto& known : kKnownSchemes) {
    if (profile == known.profile)
      return &known;
  }
  return nullptr;
}

bool Contains(const std::vector<PowerSchemeGuid>& schemes, const PowerSchemeGuid& guid) {
  return std::find(schemes.begin(), schemes.end(), guid) != schemes.end();
}

}  // namespace

LinuxPowerBackend::LinuxPowerBackend(Options options)
    : profiles_(std::move(options.power_profiles_client)),
      keep_awake_(std::move(options.x_display)) {}

LinuxPowerBackend::Source LinuxPowerBackend::Schemes(std::vector<PowerSchemeGuid>* schemes) const {
  schemes->clear();
  // A list that could be read settles the source even if no profile in it is known; PowerEnumerate
  // then fails at index 0.
  if (const auto profiles = profiles_.List()) {
    for (const auto& profile : *profiles) {
      // Keeps the client's order, so for performance, balanced, power-saver index 0 is High
      // performance and index 2 is Power saver.
      if (const KnownScheme* known = ByProfile(profile))
        schemes->push_back(*known->guid);
    }
    return Source::kPowerProfiles;
  }
  if (keep_awake_.IsAvailable()) {
    *schemes = {kBalancedScheme, kHighPerformanceScheme};
    return Source::kDisplayOnly;
  }
  return Source::kNone;
}

PowerStatus LinuxPowerBackend::PowerGetActiveScheme(PowerSchemeGuid* active) {
  std::vector<PowerSchemeGuid> schemes;
  switch (Schemes(&schemes)) {
    case Source::kNone:
      return PowerStatus::kUnsupported;
    // Without the daemon, the active scheme is simply whether this object's keep_awake_ holds
    // saved settings.
    case Source::kDisplayOnly:
      *active = keep_awake_.IsApplied() ? kHighPerformanceScheme : kBalancedScheme;
      return PowerStatus::kOk;
    case Source::kPowerProfiles:
      break;
  }
  const auto profile = profiles_.Active();
  // A failed query and a profile missing from the table both end as kFailed, with *active
  // untouched.
  const KnownScheme* known = profile ? ByProfile(*profile) : nullptr;
  if (!known)
    return PowerStatus::kFailed;
  *active = *known->guid;
  return PowerStatus::kOk;
}

PowerStatus LinuxPowerBackend::PowerSetActiveScheme(const PowerSchemeGuid& scheme) {
  std::vector<PowerSchemeGuid> schemes;
  const Source source = Schemes(&schemes);
  if (source == Source::kNone)
    return PowerStatus::kUnsupported;
  if (!Contains(schemes, scheme))
    return PowerStatus::kFailed;
  // ByGuid cannot return null here: Contains passed, and Schemes offers only GUIDs from the table.
  // Activating before the display is touched means a refused profile leaves the display as it was.
  if (source == Source::kPowerProfiles && !profiles_.Activate(ByGuid(scheme)->profile))
    return PowerStatus::kFailed;

  const bool presenting = scheme == kHighPerformanceScheme;
  if (presenting && keep_awake_.IsAvailable()) {
    // With the daemon the profile has already changed, so a display failure is ignored; without it
    // the display is all there is to switch.
    if (!keep_awake_.Apply() && source == Source::kDisplayOnly)
      return PowerStatus::kFailed;
  } else if (!presenting && !keep_awake_.Release() && source == Source::kDisplayOnly) {
    return PowerStatus::kFailed;
  }
  return PowerStatus::kOk;
}

PowerStatus LinuxPowerBackend::PowerEnumerate(unsigned index, PowerSchemeGuid* scheme) {
  // The list is rebuilt for each index, so it can change between two calls of one enumeration.
  std::vector<PowerSchemeGuid> schemes;
  if (Schemes(&schemes) == Source::kNone)
    return PowerStatus::kUnsupported;
  if (index >= schemes.size())
    return PowerStatus::kFailed;
  *scheme = schemes[index];
  return PowerStatus::kOk;
}

PowerStatus LinuxPowerBackend::PowerReadFriendlyName(const PowerSchemeGuid& scheme,
                                                     std::string* name) {
  const KnownScheme* known = ByGuid(scheme);
  if (!known)
    return PowerStatus::kFailed;
  *name = known->friendly_name;
  return PowerStatus::kOk;
}

// This and the other numbered-scheme calls below leave their outputs untouched and call no
// visitor.
PowerStatus LinuxPowerBackend::GetActivePwrScheme(unsigned*) {
  return PowerStatus::kUnsupported;
}

PowerStatus LinuxPowerBackend::ReadPwrScheme(unsigned, PowerPolicy*) {
  return PowerStatus::kUnsupported;
}

PowerStatus LinuxPowerBackend::SetActivePwrScheme(unsigned, const PowerPolicy&) {
  return PowerStatus::kUnsupported;
}

PowerStatus LinuxPowerBackend::EnumPwrSchemes(const SchemeVisitor&) {
  return PowerStatus::kUnsupported;
}

PowerStatus LinuxPowerBackend::WritePwrScheme(unsigned, const std::string&, const std::string&,
                                              const PowerPolicy&) {
  return PowerStatus::kUnsupported;
}

PowerStatus LinuxPowerBackend::DeletePwrScheme(unsigned) {
  return PowerStatus::kUnsupported;
}

}  // namespace velmora::platform
