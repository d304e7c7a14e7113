// Command frames for the projector on the receiver's serial line. A frame travels as the 32-byte
// name of a value request; the receiver hands it to the line unchanged, and the projector's
// status reports come back in the same layout as value-change events.
//
// Layout, n data bytes: L = n + 6, 0xA0, '$', '1', command C, 0xFF - C, L, the data, a checksum
// (low byte of 0x55 + the bytes from C up to the last data byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class JXSClient;
class Logger;

namespace velmora::app {

// The value-request name the frame is carried in.
inline constexpr size_t kSerialNameSize = 32;
// The most data bytes a frame may carry: the frame must fit the 32-byte name.
inline constexpr size_t kMaxSerialDataBytes = kSerialNameSize - 8;

// The frame for `command` with `count` bytes from `data` (n + 8 bytes in all). Empty when the
// data would not fit the value-request name (more than kMaxSerialDataBytes).
std::vector<uint8_t> BuildSerialCommandFrame(uint8_t command, const uint8_t* data, size_t count);

// Sends one frame through a value request without waiting for an answer (time-out 0). The data
// are `count` bytes of a zero-filled buffer whose first byte is `data_byte`, so 0 sends none and
// 1 sends that byte. The frame is logged at LOG_DEBUG; a count beyond kMaxSerialDataBytes sends
// nothing and logs a warning. Neither the result nor the answer of the request is looked at: the
// projector answers through its status reports. Callable from any thread (the client serialises
// its requests).
void SendUartCommand(JXSClient& client, Logger* log, int count, uint8_t data_byte, uint8_t command);

}  // namespace velmora::app
