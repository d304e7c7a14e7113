/*
 * Builds the fixed policy that the numbered presentation scheme is written with, setting mains
 * (_ac) and battery (_dc) values separately in a user half and a machine half.
 */
#include "desktop/presentation_power_policy.h"

namespace velmora::desktop {
namespace {

constexpr uint32_t kActionNone = 0;
constexpr uint32_t kActionSleep = 2;
constexpr uint32_t kActionFlagQueryAllowed = 1;
constexpr uint32_t kActionFlagCritical = 0x80000000;
constexpr uint32_t kSleepStateS1 = 2;

}  // namespace

platform::PowerPolicy PresentationPowerPolicy() {
  platform::PowerPolicy policy;
  auto& user = policy.user;
  user.revision = 1;
  user.idle_ac = {kActionNone, kActionFlagQueryAllowed, 0};
  user.idle_dc = {kActionNone, 0, 0};
  user.idle_timeout_ac = 0;
  // Battery has a timeout, but its idle action above is none too, so reaching it asks for no
  // action.
  user.idle_timeout_dc = 300;
  user.idle_sensitivity_ac = 2;
  user.idle_sensitivity_dc = 2;
  user.max_sleep_ac = kSleepStateS1;
  user.max_sleep_dc = kSleepStateS1;
  user.optimize_for_power_ac = 1;
  user.optimize_for_power_dc = 1;
  user.fan_throttle_tolerance_ac = 100;
  user.fan_throttle_tolerance_dc = 100;
  user.forced_throttle_ac = 100;
  user.forced_throttle_dc = 100;

  auto& machine = policy.machine;
  machine.revision = 1;
  machine.min_sleep_ac = kSleepStateS1;
  machine.min_sleep_dc = kSleepStateS1;
  machine.reduced_latency_sleep_ac = kSleepStateS1;
  machine.reduced_latency_sleep_dc = kSleepStateS1;
  // Over-throttling is the one condition for which this policy names sleep as the action; the idle
  // actions above name none.
  machine.over_throttled_ac = {kActionSleep, kActionFlagCritical, 0};
  machine.over_throttled_dc = {kActionSleep, kActionFlagCritical, 0};
  return policy;
}

}  // namespace velmora::desktop
