/*
 * Builds checksummed command frames and sends them as the name of a value request. The sender
 * checks the count first, so the builder gets a size it accepts and the frame is sure to fit the
 * name buffer.
 */
#include "app/serial_frames/serial_command_frame.h"

#include <array>
#include <string>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/byte_order.h"

namespace velmora::app {
namespace {

constexpr uint8_t kLeadByte = 0xA0;
constexpr uint8_t kMarker1 = 0x24;  // '$'
constexpr uint8_t kMarker2 = 0x31;  // '1'
constexpr uint8_t kChecksumSeed = 0x55;

// Two upper-case digits and a blank per byte.
std::string SpacedHexText(const std::vector<uint8_t>& frame) {
  std::string text;
  for (const uint8_t byte : frame) {
    platform::AppendHexByte(text, byte);
    text += ' ';
  }
  return text;
}

}  // namespace

// Command 9 with one data byte 0 gives 07 A0 24 31 09 F6 07 00 5B: the checksum is 0x55 + 0x09 +
// 0xF6 + 0x07 + 0x00 = 0x15B, cut to 0x5B. The first four bytes are not summed.
std::vector<uint8_t> BuildSerialCommandFrame(uint8_t command, const uint8_t* data, size_t count) {
  if (count > kMaxSerialDataBytes || (count > 0 && data == nullptr))
    return {};
  // At most 24 + 6 = 30, so the cast loses nothing; the whole frame is two bytes longer, 32 at
  // most.
  const auto length = static_cast<uint8_t>(count + 6);
  std::vector<uint8_t> frame = {
      length, kLeadByte, kMarker1, kMarker2, command, static_cast<uint8_t>(0xFF - command), length};
  frame.insert(frame.end(), data, data + count);
  uint8_t checksum = kChecksumSeed;
  for (size_t i = 4; i < frame.size(); ++i)
    checksum = static_cast<uint8_t>(checksum + frame[i]);
  frame.push_back(checksum);
  return frame;
}

void SendUartCommand(JXSClient& client, Logger* log, int count, uint8_t data_byte,
                     uint8_t command) {
  if (count < 0 || static_cast<size_t>(count) > kMaxSerialDataBytes) {
    QZ_LOG(log, LOG_WARN, "UART Packet: %d data bytes do not fit a frame; command %02X not sent",
           count, command);
    return;
  }
  std::array<uint8_t, kMaxSerialDataBytes> data{};
  data[0] = data_byte;
  const std::vector<uint8_t> frame =
      BuildSerialCommandFrame(command, data.data(), static_cast<size_t>(count));
  QZ_LOG(log, LOG_DEBUG, "sned");
  QZ_LOG(log, LOG_DEBUG, "UART Packet: %s", SpacedHexText(frame).c_str());
  // Zero-filled, so that zeros follow a frame shorter than 32 bytes. A frame with 24 data bytes
  // fills the name to its end and leaves no terminating zero.
  uint8_t name[kSerialNameSize] = {};
  std::copy(frame.begin(), frame.end(), name);
  uint8_t value[kSerialNameSize] = {};
  client.GetValue(name, value, 0);
}

}  // namespace velmora::app
