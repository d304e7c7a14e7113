// The receiver's reading of the image-connection format: a block is a 34-byte header, a 12-byte
// body head, the encoded data and a 42-byte trailer; the receiver answers with 12-byte
// acknowledgements. Numbers are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::receiver {

inline constexpr std::size_t kHeaderSize = 34;
inline constexpr std::size_t kBodyHeadSize = 12;
inline constexpr std::size_t kTrailerSize = 42;
inline constexpr std::size_t kAckSize = 12;

inline constexpr std::uint8_t kCodingLzo = 2;
inline constexpr std::uint8_t kCodingJpeg = 4;
inline constexpr std::uint8_t kCodingH264 = 7;

// Header fields as sent (coordinates on the receiver's screen, inclusive).
struct BlockHeader {
  std::uint8_t bpp = 0;
  std::uint8_t coding = 0;
  std::uint8_t reserved = 0;
  std::uint32_t et = 0;
  std::uint16_t x1 = 0;
  std::uint16_t y1 = 0;
  std::uint16_t x2 = 0;
  std::uint16_t y2 = 0;
  std::uint32_t rawlen = 0;
  std::uint32_t check = 0;
  std::uint32_t rawlen_again = 0;

  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};

struct BlockTrailer {
  std::uint32_t sequence = 0;
  std::uint8_t position = 0;
  std::uint16_t fsn = 0;
  std::uint16_t ftot = 0;
  bool reserved_zero = true;
  bool tail_ok = false;
};

// Reads the header; false with `error` set when its framing is broken (magic, the two raw
// lengths, the check sum, a rectangle whose corners are swapped, a raw length that does not
// match the rectangle). Content (bpp, coding) is judged separately.
bool ParseHeader(std::span<const std::uint8_t, kHeaderSize> bytes, BlockHeader& header,
                 std::string& error);

// Reads the body head: the encoded length after checking "VSMK" and 0x0132419A.
bool ParseBodyHead(std::span<const std::uint8_t, kBodyHeadSize> bytes, std::uint32_t& enclen,
                   std::string& error);

BlockTrailer ParseTrailer(std::span<const std::uint8_t, kTrailerSize> bytes);

// "jxpib", 0, 0, 0x10, then the sequence number.
std::array<std::uint8_t, kAckSize> AckBytes(std::uint32_t sequence);
// What the receiver sends on accepting the connection: an acknowledgement of 0.
std::array<std::uint8_t, kAckSize> HandshakeBytes();

}  // namespace velmora::receiver
