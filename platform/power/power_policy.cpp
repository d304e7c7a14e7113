/*
 * Serialises a PowerPolicy into its fixed 144-byte record and compares policies through those
 * bytes. PowerPolicyBytes passes one RecordWriter through the user part and then the machine part,
 * so the offset carries over from one to the other. The order of the write calls is the layout:
 * moving one shifts the fields after it.
 */
#include "platform/power/power_backend.h"

namespace velmora::platform {
namespace {

class RecordWriter {
 public:
  explicit RecordWriter(std::array<uint8_t, kPowerPolicySize>& bytes) : bytes_(bytes) {}
  // The offset is not checked against the array, so the writes must add up to no more than
  // kPowerPolicySize.
  void U8(uint8_t value) { bytes_[offset_++] = value; }
  void U32(uint32_t value) {
    // Lowest byte first, whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
    for (int shift = 0; shift < 32; shift += 8)
      U8(static_cast<uint8_t>(value >> shift));
  }
  void Action(const PowerActionPolicy& policy) {
    U32(policy.action);
    U32(policy.flags);
    U32(policy.event_code);
  }
  // Fields of four bytes start on a multiple of four, as in the system record.
  void AlignTo4() {
    while (offset_ % 4 != 0)
      U8(0);
  }
  size_t offset() const { return offset_; }

 private:
  std::array<uint8_t, kPowerPolicySize>& bytes_;
  size_t offset_ = 0;
};

void WriteUserPart(RecordWriter& out, const UserPowerPolicy& user) {
  out.U32(user.revision);
  out.Action(user.idle_ac);
  out.Action(user.idle_dc);
  out.U32(user.idle_timeout_ac);
  out.U32(user.idle_timeout_dc);
  out.U8(user.idle_sensitivity_ac);
  out.U8(user.idle_sensitivity_dc);
  out.U8(user.throttle_policy_ac);
  out.U8(user.throttle_policy_dc);
  out.U32(user.max_sleep_ac);
  out.U32(user.max_sleep_dc);
  out.U32(user.reserved[0]);
  out.U32(user.reserved[1]);
  out.U32(user.video_timeout_ac);
  out.U32(user.video_timeout_dc);
  out.U32(user.spindown_timeout_ac);
  out.U32(user.spindown_timeout_dc);
  out.U8(user.optimize_for_power_ac);
  out.U8(user.optimize_for_power_dc);
  out.U8(user.fan_throttle_tolerance_ac);
  out.U8(user.fan_throttle_tolerance_dc);
  out.U8(user.forced_throttle_ac);
  out.U8(user.forced_throttle_dc);
  // The six single bytes end at offset 78; two zero bytes bring the machine part to 80.
  out.AlignTo4();
}

void WriteMachinePart(RecordWriter& out, const MachinePowerPolicy& machine) {
  out.U32(machine.revision);
  out.U32(machine.min_sleep_ac);
  out.U32(machine.min_sleep_dc);
  out.U32(machine.reduced_latency_sleep_ac);
  out.U32(machine.reduced_latency_sleep_dc);
  out.U32(machine.doze_timeout_ac);
  out.U32(machine.doze_timeout_dc);
  out.U32(machine.doze_s4_timeout_ac);
  out.U32(machine.doze_s4_timeout_dc);
  out.U8(machine.min_throttle_ac);
  out.U8(machine.min_throttle_dc);
  // Nine words and two bytes from 80 end at 118; padding to 120 leaves exactly 24 bytes for the
  // two actions, ending at 144.
  out.AlignTo4();
  out.Action(machine.over_throttled_ac);
  out.Action(machine.over_throttled_dc);
}

}  // namespace

std::array<uint8_t, kPowerPolicySize> PowerPolicyBytes(const PowerPolicy& policy) {
  std::array<uint8_t, kPowerPolicySize> bytes{};
  RecordWriter out(bytes);
  WriteUserPart(out, policy.user);
  WriteMachinePart(out, policy.machine);
  return bytes;
}

bool PowerPolicy::operator==(const PowerPolicy& other) const {
  // Comparing records takes in every field, reserved ones too, and leaves out the structs' own
  // padding, whose content is unspecified.
  return PowerPolicyBytes(*this) == PowerPolicyBytes(other);
}

}  // namespace velmora::platform
