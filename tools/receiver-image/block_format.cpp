/*
 * Turns the fixed-size parts of a block from big-endian bytes into structs, and builds the
 * acknowledgements sent back. The header and body-head parsers stop at the first framing fault and
 * describe it in `error`, while the trailer parser cannot fail and reports its findings as flags.
 * Nothing is kept between calls.
 */
#include "tools/receiver-image/block_format.h"

#include <algorithm>
#include <cstring>

namespace velmora::receiver {
namespace {

std::uint16_t ReadBig16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// The casts come before the shifts: a byte promotes to int, where 0x80 or more shifted by 24 would
// reach the sign bit.
std::uint32_t ReadBig32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

// Once the magic matches, every field is filled before the remaining checks, so `header` holds
// what was sent even when one of them fails.
bool ParseHeader(std::span<const std::uint8_t, kHeaderSize> bytes, BlockHeader& header,
                 std::string& error) {
  const std::uint8_t* p = bytes.data();
  if (std::memcmp(p, "QZELMIB", 7) != 0) {
    error = "bad block magic (expected \"QZELMIB\")";
    return false;
  }
  header.bpp = p[7];
  header.coding = p[8];
  header.reserved = p[9];
  header.et = ReadBig32(p + 10);
  header.x1 = ReadBig16(p + 14);
  header.y1 = ReadBig16(p + 16);
  header.x2 = ReadBig16(p + 18);
  header.y2 = ReadBig16(p + 20);
  header.rawlen = ReadBig32(p + 22);
  header.check = ReadBig32(p + 26);
  header.rawlen_again = ReadBig32(p + 30);

  if (header.rawlen != header.rawlen_again) {
    error = "raw lengths differ: " + std::to_string(header.rawlen) + " and " +
            std::to_string(header.rawlen_again);
    return false;
  }
  // Wraps modulo 2^32. Corners (0,0) and (63,31) at 32 bpp give a raw length of 8192 and a sum of
  // 63 + 31 + 8192 = 8286.
  const std::uint32_t sum =
      std::uint32_t{header.x1} + header.y1 + header.x2 + header.y2 + header.rawlen;
  if (sum != header.check) {
    error = "check sum " + std::to_string(header.check) + " differs from " + std::to_string(sum);
    return false;
  }
  // Has to precede the size check, where a negative width or height would become a huge unsigned
  // factor.
  if (header.x2 < header.x1 || header.y2 < header.y1) {
    error = "block rectangle has its corners swapped";
    return false;
  }
  const std::uint64_t expected = std::uint64_t{header.bpp} *
                                 static_cast<std::uint64_t>(header.width()) *
                                 static_cast<std::uint64_t>(header.height()) / 8;
  if (expected != header.rawlen) {
    error = "raw length " + std::to_string(header.rawlen) + " does not match " +
            std::to_string(header.width()) + "x" + std::to_string(header.height()) + " at " +
            std::to_string(header.bpp) + " bpp";
    return false;
  }
  return true;
}

// `enclen` is set before the checks and is not limited here; the caller must bound it before
// allocating.
bool ParseBodyHead(std::span<const std::uint8_t, kBodyHeadSize> bytes, std::uint32_t& enclen,
                   std::string& error) {
  const std::uint8_t* p = bytes.data();
  enclen = ReadBig32(p);
  if (std::memcmp(p + 4, "VSMK", 4) != 0) {
    error = "bad body mark (expected \"VSMK\")";
    return false;
  }
  if (ReadBig32(p + 8) != 0x0132419A) {
    error = "bad mark number (expected 0x0132419A)";
    return false;
  }
  return true;
}

BlockTrailer ParseTrailer(std::span<const std::uint8_t, kTrailerSize> bytes) {
  const std::uint8_t* p = bytes.data();
  BlockTrailer trailer;
  trailer.sequence = ReadBig32(p);
  trailer.position = p[4];
  trailer.fsn = ReadBig16(p + 5);
  trailer.ftot = ReadBig16(p + 7);
  trailer.reserved_zero = std::all_of(p + 9, p + 36, [](std::uint8_t b) { return b == 0; });
  trailer.tail_ok = std::memcmp(p + 36, "IBTAIL", 6) == 0;
  return trailer;
}

// The sequence goes out high byte first: 258 ends the message with 0, 0, 1, 2.
std::array<std::uint8_t, kAckSize> AckBytes(std::uint32_t sequence) {
  return {'j',
          'x',
          'p',
          'i',
          'b',
          0,
          0,
          0x10,
          static_cast<std::uint8_t>(sequence >> 24),
          static_cast<std::uint8_t>(sequence >> 16),
          static_cast<std::uint8_t>(sequence >> 8),
          static_cast<std::uint8_t>(sequence)};
}

std::array<std::uint8_t, kAckSize> HandshakeBytes() {
  return AckBytes(0);
}

}  // namespace velmora::receiver
