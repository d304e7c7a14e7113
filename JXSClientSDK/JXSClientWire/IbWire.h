// Byte formats of the image connection: its frame prefix, the receiver's acknowledgement and
// connect handshake, and the image block (a header followed by a body). Every multi-byte number
// is unsigned and big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// "jxpib" and two zero bytes: the start of every frame the receiver sends on this connection.
inline constexpr std::array<std::uint8_t, 7> IB_FRAME_PREFIX = {'j', 'x', 'p', 'i', 'b', 0, 0};
inline constexpr std::uint8_t IB_CODE_ACK = 0x10;

inline constexpr char IMAGE_BLOCK_MAGIC[] = "QZELMIB";
inline constexpr char IMAGE_BLOCK_BODY_MARK[] = "VSMK";
inline constexpr std::uint32_t IMAGE_BLOCK_MARK_NUMBER = 0x0132419A;
inline constexpr char IMAGE_BLOCK_TAIL[] = "IBTAIL";

// The receiver's acknowledgement: prefix, code 0x10, the latest sequence number it has taken.
struct IbAck {
  static constexpr std::size_t kSize = 12;
  static constexpr std::size_t kPayloadSize = 4;

  std::uint32_t sequence = 0;

  std::array<std::uint8_t, kSize> Serialize() const;
  // Reads the 4 payload bytes that follow the prefix and the code.
  static IbAck FromPayload(std::span<const std::uint8_t, kPayloadSize> payload);
};

// What a receiver sends on accepting the image connection: an IbAck of sequence number 0.
struct IbHandshake {
  static constexpr std::size_t kSize = IbAck::kSize;

  static std::array<std::uint8_t, kSize> Bytes();
  // True when `received` is exactly the 12 handshake bytes.
  static bool Matches(std::span<const std::uint8_t> received);
};

// A block's rectangle in the output image, inclusive, before the placement offset.
struct ImageBlockRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// Where the output image sits on the receiver's screen and how tall it is (for mirroring the
// rows of bottom-up blocks).
struct ImageBlockPlacement {
  int x = 0;
  int y = 0;
  int output_height = 0;
};

struct ImageBlockHeader {
  static constexpr std::size_t kSize = 34;

  std::uint8_t bpp = 0;
  std::uint8_t coding = 0;
  std::uint32_t et = 0;
  // Coordinates on the receiver's screen: the low 16 bits of block + placement.
  std::uint16_t x1 = 0;
  std::uint16_t y1 = 0;
  std::uint16_t x2 = 0;
  std::uint16_t y2 = 0;
  // bpp x width x height / 8 of the block as encoded.
  std::uint32_t rawlen = 0;
  // x1 + y1 + x2 + y2 (full sums with the placement) + rawlen, modulo 2^32.
  std::uint32_t check = 0;

  // The header of a block whose rows run top-down, or bottom-up (then sent mirrored).
  static ImageBlockHeader ForBlock(std::uint8_t bpp, std::uint8_t coding, std::uint32_t et,
                                   const ImageBlockRect& block,
                                   const ImageBlockPlacement& placement, bool bottom_up);

  void AppendTo(std::vector<std::uint8_t>& out) const;
};

struct ImageBlockBody {
  // Bytes of a body besides its encoded data, and of a whole block besides the data.
  static constexpr std::size_t kOverhead = 54;
  static constexpr std::size_t kBlockOverhead = ImageBlockHeader::kSize + kOverhead;

  std::uint32_t sequence = 0;
  std::uint8_t position = 0;
  std::uint16_t fsn = 0;
  std::uint16_t ftot = 0;

  // Appends enclen, the two marks, `data`, sn, position, fsn, ftot, 27 zero bytes and the tail.
  void AppendTo(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data) const;
};
