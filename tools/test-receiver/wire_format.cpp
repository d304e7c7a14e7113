/*
 * Turns the code of a frame from a sender into the layout of its payload, and converts the
 * integers and text inside. The full payload size follows in two steps: the head has a known size,
 * and a length field inside it, if the shape has one, adds the counted bytes and the tail. The
 * byte helpers keep no state and check no bounds, so their callers must first make sure the bytes
 * exist.
 */
#include "tools/test-receiver/wire_format.h"

#include <cstring>

namespace velmora::test_receiver::wire {

namespace {

PayloadShape Fixed(size_t size) {
  PayloadShape shape;
  shape.head = size;
  return shape;
}

// The length field must lie wholly inside the head, so length_at + width may not exceed head;
// otherwise the total could not be worked out from the head alone.
PayloadShape Counted(size_t head, size_t length_at, size_t width, bool little_endian, size_t tail) {
  PayloadShape shape;
  shape.head = head;
  shape.length_at = length_at;
  shape.length_width = width;
  shape.little_endian = little_endian;
  shape.tail = tail;
  return shape;
}

}  // namespace

std::optional<PayloadShape> SenderFrameShape(uint8_t code) {
  switch (code) {
    case kGetDeviceCap:
    case kGetDeviceStatus:
    case kCheckNcc:
    case kConnectToDevice:
    case kGetVideoPos:
    case kGetKey:
    case kGetSenderCount:
      return Fixed(0);
    case kLogin:
      return Fixed(60);
    case kLoginEx:
      return Fixed(128);
    case kStartPlayImage:
    case kStopPlayImage:
    case kStartPlayAckImage:
    case kPausePlayImage:
    case kHideScreen:
    case kSetVideoVol:
    case kClearScreen:
      return Fixed(1);
    case kSetPreBufTime:
      return Fixed(18);
    case kChangeValue:
      return Fixed(64);
    case kGetValue:
      return Fixed(32);
    case kTestPort:
      return Fixed(3);
    case kPlayVideo:
      return Fixed(260);
    // A text of 5 bytes gives a payload of 3 + 5 + 4 = 12 bytes.
    case kStopVideo:  // reason, LE length, text, four bytes
      return Counted(3, 1, 2, true, 4);
    case kPauseVideo:  // byte, LE length, text
      return Counted(3, 1, 2, true, 0);
    // The head is 1 + 4 + 4 + 2 = 11 bytes, which puts the length at offset 9.
    case kSeekVideo:  // byte, LE seek value, four zero bytes, LE length, text
      return Counted(11, 9, 2, true, 0);
    case kPlayAudio:
      return Fixed(292);
    case kSupervisorLogin:
      return Fixed(20);
    case kGetVideoDuration:
      return Fixed(16);
    case kSetFrameBuffer:
      return Fixed(21);
    case kSetPenAttribute:
      return Fixed(32);
    case kForwardMessage:  // 32-byte header with the BE data size at 4
      return Counted(32, 4, 4, false, 0);
    // Acknowledgements of events: the result byte (a refresh also carries 14 bytes).
    case kRefreshScreen + 1:
      return Fixed(15);
    // Requests have even codes, so these odd labels cannot clash with them even where an event
    // shares a request's code: 0x86 is both, and 0x87 here acknowledges the event.
    case kEvtStartPlayImage + 1:
    case kEvtStopPlayImage + 1:
    case kEvtPausePlayImage + 1:
    case kEvtChangeValue + 1:
    case kDeviceNotice + 1:
    case kEvtStopVideo + 1:
      return Fixed(1);
    case kEvtForwardMessage + 1:  // reply: 16-byte header with the BE length first
      return Counted(16, 0, 4, false, 0);
    // Input frames from the sender.
    case kTouchEvent:
      return Fixed(7);
    case kMouseCommand:
      return Fixed(4);
    case kInputEvent:
      return Fixed(8);
    case kLockKeyState:
      return Fixed(3);
    default:
      return std::nullopt;
  }
}

uint16_t ReadBE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t ReadBE32(const uint8_t* p) {
  // Each high byte is widened before its shift, because a plain int would overflow for a first
  // byte of 0x80 or more.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t ReadLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Overwrites in place and never grows the buffer: out must already hold at + 2 bytes.
void WriteBE16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

void WriteBE32(Bytes& out, size_t at, uint32_t value) {
  WriteBE16(out, at, static_cast<uint16_t>(value >> 16));
  WriteBE16(out, at + 2, static_cast<uint16_t>(value));
}

void WriteLE16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

std::string FieldText(const uint8_t* field, size_t size) {
  // The search stops at size, so a completely filled field without a terminator is returned whole.
  const void* zero = std::memchr(field, 0, size);
  const size_t length =
      zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field) : size;
  return std::string(reinterpret_cast<const char*>(field), length);
}

}  // namespace velmora::test_receiver::wire
