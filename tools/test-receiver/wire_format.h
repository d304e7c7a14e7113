// The control protocol as the receiver reads it, written independently of the sender's code so a
// misreading on one side shows up as a failing exchange instead of being shared by both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test_receiver {

using Bytes = std::vector<uint8_t>;

namespace wire {

inline constexpr size_t kPrefixSize = 8;
inline const Bytes kCommandPrefix = {'j', 'x', 'p', 'c', 'm', 'd', 0, 0};
inline const Bytes kAlivePrefix = {'j', 'x', 'p', 'a', 'l', 'i', 'v', 'e'};
inline constexpr char kRock[] = "ROCK";
inline constexpr char kRoll[] = "ROLL";
inline constexpr size_t kRecordSize = 128;
inline constexpr char kProbe[] = "JXPS";
inline constexpr char kRecordMagic[] = "QZPP";

// Requests a sender makes (the answer code is one more).
enum Request : uint8_t {
  kGetDeviceCap = 0x80,
  kGetDeviceStatus = 0x82,
  kLogin = 0x84,
  kStartPlayImage = 0x86,
  kStopPlayImage = 0x88,
  kCheckNcc = 0x8A,
  kStartPlayAckImage = 0x8C,
  kSetPreBufTime = 0x8E,
  kConnectToDevice = 0x90,
  kLoginEx = 0x92,
  kPausePlayImage = 0x94,
  kChangeValue = 0x96,
  kGetValue = 0x98,
  kHideScreen = 0x9C,
  kTestPort = 0x9E,
  kPlayVideo = 0xA0,
  kStopVideo = 0xA2,
  kPauseVideo = 0xA4,
  kSetVideoVol = 0xA8,
  kSeekVideo = 0xAA,
  kGetVideoPos = 0xAC,
  kPlayAudio = 0xAE,
  kSupervisorLogin = 0xB0,
  kGetKey = 0xB2,
  kClearScreen = 0xB6,
  kGetVideoDuration = 0xB8,
  kSetFrameBuffer = 0xBA,
  kGetSenderCount = 0xBC,
  kSetPenAttribute = 0xBE,
  kForwardMessage = 0xC0,
};

// Frames a receiver sends unasked; the sender acknowledges some with code + 1.
enum Event : uint8_t {
  kRefreshScreen = 0x70,
  kEvtStartPlayImage = 0x86,
  kEvtStopPlayImage = 0x88,
  kEvtPausePlayImage = 0x94,
  kEvtChangeValue = 0x96,
  kDeviceNotice = 0x9A,
  kEvtStopVideo = 0xA2,
  kEvtForwardMessage = 0xC0,
  kSidebar = 0xC3,
  kRelayCommand = 0xF0,
  kKeyboardCommand = 0xF1,
  kMouseCommand = 0xF2,
  kTouchEvent = 0xF3,
  kLockKeyState = 0xF4,
  kStringInput = 0xF5,
  kInputEvent = 0xF6,
};

// How the payload of a frame from the sender is delimited.
struct PayloadShape {
  size_t head = 0;  // bytes always present
  // Where a length field inside the head says how many more bytes follow (nullopt: none).
  std::optional<size_t> length_at;
  size_t length_width = 0;  // 2 or 4
  bool little_endian = false;
  size_t tail = 0;  // bytes after the counted ones
};

// The shape of every frame a sender may send (requests, event acknowledgements and input
// frames); nullopt for a code no sender uses.
std::optional<PayloadShape> SenderFrameShape(uint8_t code);

uint16_t ReadBE16(const uint8_t* p);
uint32_t ReadBE32(const uint8_t* p);
uint16_t ReadLE16(const uint8_t* p);
void WriteBE16(Bytes& out, size_t at, uint16_t value);
void WriteBE32(Bytes& out, size_t at, uint32_t value);
void WriteLE16(Bytes& out, size_t at, uint16_t value);
// A text field of `size` bytes: up to the first zero, never past the field.
std::string FieldText(const uint8_t* field, size_t size);

}  // namespace wire
}  // namespace velmora::test_receiver
