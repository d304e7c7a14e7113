// What a receiver says about itself: the 128-byte DeviceRecord (discovery answer and
// ConnectToDeviceThruIP answer) and the DeviceCap answer of GetDeviceCap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The record as it travels: multi-byte numbers big-endian. After ToDeviceRecordHostOrder the four
// ports are in host order; the protocol version stays big-endian inside the record.
struct DeviceRecord {
  char magic[4];              // "QZPP" in discovery answers
  uint32_t address;           // receiver IPv4, network order
  uint16_t control_port;      // tried first for the control connection
  uint16_t image_port;        // tried first for the image-block stream
  uint16_t media_port;        // where the search for a local media-server port starts
  uint16_t fourth_port;       // converted like the others, used by nobody
  char name[40];              // zero-terminated unless the peer filled the field
  char feature[22];           // feature text ("QZELM ..." on receivers of the maker)
  uint8_t flags;              // bit 7 cleared for protocol versions 294..297
  uint8_t reserved79[9];      // zeroed for protocol versions 294..297
  uint16_t protocol_version;  // big-endian, also after the conversion
  uint8_t reserved90[7];      // not interpreted
  uint8_t no_login_code;      // non-zero: the receiver needs no login code
  char second_text[30];       // second column of the server list

  // Texts bounded by their field: a peer may leave out the terminating zero.
  std::string Name() const;
  std::string Feature() const;
  std::string SecondText() const;
  // The protocol version in host order.
  uint16_t ProtocolVersion() const;
  bool HasMagic() const;
};
static_assert(sizeof(DeviceRecord) == 128);
static_assert(offsetof(DeviceRecord, name) == 16);
static_assert(offsetof(DeviceRecord, feature) == 56);
static_assert(offsetof(DeviceRecord, flags) == 78);
static_assert(offsetof(DeviceRecord, protocol_version) == 88);
static_assert(offsetof(DeviceRecord, no_login_code) == 97);
static_assert(offsetof(DeviceRecord, second_text) == 98);

// Converts the ports to host order and, for protocol versions 294..297, clears flag bit 7 and the
// nine reserved bytes. The protocol version is left in network order.
void ToDeviceRecordHostOrder(DeviceRecord& record);

// The fixed part of the GetDeviceCap answer (bytes 0..40). After parsing, w, h, iw and ih are in
// host order.
struct DeviceCapHead {
  uint16_t w;
  uint16_t h;
  uint8_t bpp;
  char color_format[3];  // e.g. "565"
  uint16_t iw;
  uint16_t ih;
  uint8_t iabpp;
  uint8_t fbf;
  uint8_t abpp;
  uint8_t mode;  // the receiver's frame rate applies only when this is 2
  uint8_t fbf2;
  uint8_t fps;
  uint8_t fbf3;
  uint8_t reserved19[18];
  uint8_t max_vol;
  uint8_t cur_vol;
  uint8_t reserved39[2];
};
static_assert(offsetof(DeviceCapHead, iw) == 8);
static_assert(offsetof(DeviceCapHead, fbf3) == 18);
static_assert(offsetof(DeviceCapHead, max_vol) == 37);
static_assert(offsetof(DeviceCapHead, reserved39) + 2 == 41);

struct DeviceCap {
  static constexpr size_t kHeadSize = 41;
  static constexpr size_t kEntrySize = 20;
  static constexpr size_t kPatternSize = 256;

  DeviceCapHead head{};
  std::vector<uint8_t> codings;  // ImageCoding values the receiver accepts
  uint8_t kept_byte = 0;
  std::vector<std::array<uint8_t, kEntrySize>> entries;
  std::array<char, kPatternSize> media_patterns{};

  std::string MediaPatterns() const;
  // Parses a whole answer (42 + N + 2 + 20 M + 256 bytes). False when the size does not match
  // the counts inside it.
  bool Parse(const std::vector<uint8_t>& answer);
};
