/*
 * Converts between the image connection's structures and their bytes, without sending or receiving
 * anything itself. Acknowledgement and handshake share one fixed 12-byte layout. An image block is
 * built in two steps on the same vector: ForBlock computes a header that AppendTo writes, then the
 * body's AppendTo adds the encoded data and its trailer.
 */
#include "JXSClientSDK/JXSClientWire/IbWire.h"

#include <algorithm>
#include <cstring>

#include "platform/core/byte_order.h"

namespace {

using velmora::platform::AppendBE16;
using velmora::platform::AppendBE32;

constexpr std::size_t kBodyReservedBytes = 27;

// Appends the characters without the terminating zero, which is not part of the format.
void PutText(std::vector<std::uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

// Bytes 0 to 6 hold the prefix, 7 the code and 8 to 11 the number: sequence 258 ends in 00 00 01
// 02.
std::array<std::uint8_t, IbAck::kSize> IbAck::Serialize() const {
  std::array<std::uint8_t, kSize> bytes{};
  std::copy(IB_FRAME_PREFIX.begin(), IB_FRAME_PREFIX.end(), bytes.begin());
  bytes[7] = IB_CODE_ACK;
  velmora::platform::PutBE32(bytes, 8, sequence);
  return bytes;
}

IbAck IbAck::FromPayload(std::span<const std::uint8_t, kPayloadSize> payload) {
  return IbAck{velmora::platform::GetBE32(payload.data())};
}

std::array<std::uint8_t, IbHandshake::kSize> IbHandshake::Bytes() {
  return IbAck{0}.Serialize();
}

bool IbHandshake::Matches(std::span<const std::uint8_t> received) {
  const auto expected = Bytes();
  // The size is compared first, since std::equal would otherwise read past the 12 expected bytes
  // for a longer input.
  return received.size() == expected.size() &&
         std::equal(received.begin(), received.end(), expected.begin());
}

ImageBlockHeader ImageBlockHeader::ForBlock(std::uint8_t bpp, std::uint8_t coding, std::uint32_t et,
                                            const ImageBlockRect& block,
                                            const ImageBlockPlacement& placement, bool bottom_up) {
  // The edges are inclusive, so x1 = 0 and x2 = 63 give 64. The 64-bit type keeps the product for
  // rawlen from overflowing before the division by 8.
  const std::uint64_t width = static_cast<std::uint32_t>(block.x2 - block.x1 + 1);
  const std::uint64_t height = static_cast<std::uint32_t>(block.y2 - block.y1 + 1);
  int top = block.y1;
  int bottom = block.y2;
  if (bottom_up) {
    // Mirroring swaps the edges so that top stays above bottom: in an output 100 rows high, rows 0
    // to 15 become 84 to 99.
    top = placement.output_height - 1 - block.y2;
    bottom = placement.output_height - 1 - block.y1;
  }
  // The check sums the full coordinates; the fields carry their low 16 bits.
  const auto left = static_cast<std::uint32_t>(block.x1 + placement.x);
  const auto right = static_cast<std::uint32_t>(block.x2 + placement.x);
  const auto upper = static_cast<std::uint32_t>(top + placement.y);
  const auto lower = static_cast<std::uint32_t>(bottom + placement.y);

  ImageBlockHeader header;
  header.bpp = bpp;
  header.coding = coding;
  header.et = et;
  header.x1 = static_cast<std::uint16_t>(left);
  header.y1 = static_cast<std::uint16_t>(upper);
  header.x2 = static_cast<std::uint16_t>(right);
  header.y2 = static_cast<std::uint16_t>(lower);
  header.rawlen = static_cast<std::uint32_t>(bpp * width * height / 8);
  // A 24 bpp block of 64 x 32 at 0,0, placed at 100,50, has rawlen 6144 and check 100 + 50 + 163 +
  // 81 + 6144 = 6538. A negative coordinate wraps: -1 adds 0xFFFFFFFF here, while its field holds
  // 65535.
  header.check = left + upper + right + lower + header.rawlen;
  return header;
}

// Writes exactly kSize bytes: 7 + 3 + 4 + 8 + 12 = 34, with rawlen both before and after the
// check.
void ImageBlockHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  PutText(out, IMAGE_BLOCK_MAGIC);
  out.push_back(bpp);
  out.push_back(coding);
  out.push_back(0);
  AppendBE32(out, et);
  AppendBE16(out, x1);
  AppendBE16(out, y1);
  AppendBE16(out, x2);
  AppendBE16(out, y2);
  AppendBE32(out, rawlen);
  AppendBE32(out, check);
  AppendBE32(out, rawlen);
}

// The fixed parts add up to kOverhead: 12 before the data, then 9, 27 and 6. With 1000 data bytes
// the body takes 1054 and the whole block 1088; empty data still gives a complete body with length
// 0.
void ImageBlockBody::AppendTo(std::vector<std::uint8_t>& out,
                              std::span<const std::uint8_t> data) const {
  AppendBE32(out, static_cast<std::uint32_t>(data.size()));
  PutText(out, IMAGE_BLOCK_BODY_MARK);
  AppendBE32(out, IMAGE_BLOCK_MARK_NUMBER);
  out.insert(out.end(), data.begin(), data.end());
  AppendBE32(out, sequence);
  out.push_back(position);
  AppendBE16(out, fsn);
  AppendBE16(out, ftot);
  out.insert(out.end(), kBodyReservedBytes, 0);
  PutText(out, IMAGE_BLOCK_TAIL);
}
