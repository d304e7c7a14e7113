/*
 * Checks a projector report, then switches on its command byte to update the shared projector
 * bytes and to tell the caller what the window should do. The delayed follow-up is only requested
 * in the result, not sent from here.
 */
#include "app/serial_frames/projector_status.h"

namespace velmora::app {
namespace {

int Signed(uint8_t byte) {
  return static_cast<int8_t>(byte);
}

// The sums are taken as int, so 0x80 with 0x80 gives -256 and not a wrapped 0. Command 0x35 with
// 0xCA gives 53 - 54 = -1 and passes; with 0xCB it gives 0 and fails.
bool IsValidReport(const uint8_t v[32]) {
  return v[1] == 0xA0 && v[2] == '$' && v[3] == '1' && v[4] != v[5] &&
         Signed(v[4]) + Signed(v[5]) != 0 && Signed(v[6]) + Signed(v[7]) != 0;
}

// The window's status code for each kind of report.
enum StatusCode {
  kReadinessReport = 1,
  kPowerStateReport = 2,
  kSourceReport = 3,
  kPowerQueryReport = 4,
  kPowerOnReport = 5,
};

constexpr uint8_t kPowerOnAnswerCommand = 0x01;
constexpr uint8_t kPowerOffAnswerCommand = 0x02;
constexpr uint8_t kPowerQueryCommand = 0x35;
constexpr uint8_t kPowerStateCommand = 0x80;
constexpr uint8_t kSourceCommand = 0x89;
constexpr uint8_t kReadinessCommand = 0xA7;
constexpr uint8_t kReadyData = 0x07;
constexpr uint8_t kStandbyData = 0x12;

// Data other than 0 and 1 leaves the last known power state standing.
void SetPowerFromData(uint8_t d, ProjectorBytes& bytes) {
  if (d == 1)
    bytes.power_on = 1;
  else if (d == 0)
    bytes.power_on = 0;
}

}  // namespace

ProjectorStatusUpdate DecodeProjectorStatus(const uint8_t value[32], bool power_on_pending,
                                            ProjectorBytes& bytes) {
  ProjectorStatusUpdate update;
  if (!IsValidReport(value))
    return update;
  const uint8_t command = value[4];
  const uint8_t d = value[7];
  switch (command) {
    case kPowerOnAnswerCommand:
      if (d == 1)
        bytes.power_on = 1;
      update.status_code = kPowerOnReport;
      break;
    // Returned before forward_event is set: the window hears nothing and the bytes stay as they
    // were.
    case kPowerOffAnswerCommand:
      return update;
    case kPowerQueryCommand:
      SetPowerFromData(d, bytes);
      update.status_code = kPowerQueryReport;
      break;
    case kPowerStateCommand:
      SetPowerFromData(d, bytes);
      update.status_code = kPowerStateReport;
      break;
    case kSourceCommand:
      bytes.source_set = d == 0 ? 1 : 0;
      update.status_code = kSourceReport;
      break;
    case kReadinessCommand:
      // A ready report with no power-on pending changes none of the bytes, though status code 1 is
      // still reported.
      if (d == kReadyData) {
        if (power_on_pending) {
          bytes.ready = 1;
          bytes.source_set = 1;
          update.power_on_follow_up = true;
        }
      } else if (d == kStandbyData) {
        bytes.power_on = 0;
      } else {
        bytes.ready = 0;
      }
      update.status_code = kReadinessReport;
      break;
    // An unknown command is still forwarded, but without a status code, so the window keeps the
    // one it had.
    default:
      break;
  }
  update.forward_event = true;
  return update;
}

}  // namespace velmora::app
