// The machine's power schemes, in the two forms the program drives them: schemes named by GUID
// (one of them active), and numbered schemes that carry a whole power policy and that the program
// can write and delete itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::platform {

struct PowerSchemeGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
  bool operator==(const PowerSchemeGuid&) const = default;
};

// The well-known schemes of the GUID form.
inline constexpr PowerSchemeGuid kHighPerformanceScheme = {
    0x8C5E7FDA, 0xE8BF, 0x4A96, {0x9A, 0x85, 0xA6, 0xE2, 0x3A, 0x8C, 0x63, 0x5C}};
inline constexpr PowerSchemeGuid kBalancedScheme = {
    0x381B4222, 0xF694, 0x41F0, {0x96, 0x85, 0xFF, 0x5B, 0xB2, 0x60, 0xDF, 0x2E}};
inline constexpr PowerSchemeGuid kPowerSaverScheme = {
    0xA1841308, 0x3541, 0x4FAB, {0xBC, 0x81, 0xF7, 0x15, 0x56, 0xF2, 0x0B, 0x4A}};

// The power policy of a numbered scheme: a user part and a machine part, with the fields and the
// 144-byte layout (little-endian) of the system record that stores it.
struct PowerActionPolicy {
  uint32_t action = 0;
  uint32_t flags = 0;
  uint32_t event_code = 0;
};

struct UserPowerPolicy {
  uint32_t revision = 0;
  PowerActionPolicy idle_ac, idle_dc;
  uint32_t idle_timeout_ac = 0, idle_timeout_dc = 0;
  uint8_t idle_sensitivity_ac = 0, idle_sensitivity_dc = 0;
  uint8_t throttle_policy_ac = 0, throttle_policy_dc = 0;
  uint32_t max_sleep_ac = 0, max_sleep_dc = 0;
  std::array<uint32_t, 2> reserved{};
  uint32_t video_timeout_ac = 0, video_timeout_dc = 0;
  uint32_t spindown_timeout_ac = 0, spindown_timeout_dc = 0;
  uint8_t optimize_for_power_ac = 0, optimize_for_power_dc = 0;
  uint8_t fan_throttle_tolerance_ac = 0, fan_throttle_tolerance_dc = 0;
  uint8_t forced_throttle_ac = 0, forced_throttle_dc = 0;
};

struct MachinePowerPolicy {
  uint32_t revision = 0;
  uint32_t min_sleep_ac = 0, min_sleep_dc = 0;
  uint32_t reduced_latency_sleep_ac = 0, reduced_latency_sleep_dc = 0;
  uint32_t doze_timeout_ac = 0, doze_timeout_dc = 0;
  uint32_t doze_s4_timeout_ac = 0, doze_s4_timeout_dc = 0;
  uint8_t min_throttle_ac = 0, min_throttle_dc = 0;
  PowerActionPolicy over_throttled_ac, over_throttled_dc;
};

struct PowerPolicy {
  UserPowerPolicy user;
  MachinePowerPolicy machine;
  bool operator==(const PowerPolicy& other) const;
};

inline constexpr size_t kPowerPolicySize = 144;
std::array<uint8_t, kPowerPolicySize> PowerPolicyBytes(const PowerPolicy& policy);

enum class PowerStatus {
  kOk,
  kFailed,       // the call was made and did not succeed (also: past the last scheme)
  kUnsupported,  // the machine offers no such function
};

class PowerBackend {
 public:
  virtual ~PowerBackend() = default;

  // --- Schemes named by GUID ---
  virtual PowerStatus PowerGetActiveScheme(PowerSchemeGuid* active) = 0;
  virtual PowerStatus PowerSetActiveScheme(const PowerSchemeGuid& scheme) = 0;
  // The scheme at that position of the machine's list; kFailed past its end.
  virtual PowerStatus PowerEnumerate(unsigned index, PowerSchemeGuid* scheme) = 0;
  virtual PowerStatus PowerReadFriendlyName(const PowerSchemeGuid& scheme, std::string* name) = 0;

  // --- Numbered schemes with their policies ---
  virtual PowerStatus GetActivePwrScheme(unsigned* index) = 0;
  virtual PowerStatus ReadPwrScheme(unsigned index, PowerPolicy* policy) = 0;
  virtual PowerStatus SetActivePwrScheme(unsigned index, const PowerPolicy& policy) = 0;
  // Calls `visit` for each scheme in the machine's order while it returns true.
  using SchemeVisitor =
      std::function<bool(unsigned index, const std::string& name, const PowerPolicy& policy)>;
  virtual PowerStatus EnumPwrSchemes(const SchemeVisitor& visit) = 0;
  virtual PowerStatus WritePwrScheme(unsigned index, const std::string& name,
                                     const std::string& description, const PowerPolicy& policy) = 0;
  virtual PowerStatus DeletePwrScheme(unsigned index) = 0;
};

}  // namespace velmora::platform
