/*
 * Takes each block through reading, checking, decoding and pasting, with the result's outcome
 * recording how far it got. ReadChecked pulls the bytes and is the gate for the later steps, which
 * repeat none of its checks. ReadBlock runs all steps on the receiver's own buffers and decoders;
 * a caller with its own threads runs them separately. The canvas, the last sequence number and the
 * H.264 decoder carry over from block to block.
 */
#include "tools/receiver-image/image_block_receiver.h"

#include <algorithm>
#include <array>

namespace velmora::receiver {
namespace {

constexpr std::size_t kTablesAndParameterSets = 64 * 1024;

std::string Rect(const BlockHeader& h) {
  return "(" + std::to_string(h.x1) + "," + std::to_string(h.y1) + ")-(" + std::to_string(h.x2) +
         "," + std::to_string(h.y2) + ")";
}

}  // namespace

ImageBlockReceiver::ImageBlockReceiver(int canvas_width, int canvas_height,
                                       std::size_t max_encoded_bytes)
    : canvas_(canvas_width, canvas_height), max_encoded_bytes_(max_encoded_bytes) {}

// A 1920 x 1080 block at 32 bpp has 8294400 raw bytes, so its bound is 8294400 + 518400 + 65536 =
// 8878336, unless the receiver's overall maximum is lower.
std::size_t ImageBlockReceiver::EncodedLengthBound(std::uint32_t rawlen) const {
  const std::size_t bound = std::size_t{rawlen} + rawlen / 16 + kTablesAndParameterSets;
  return std::min(bound, max_encoded_bytes_);
}

// The outcome is set ahead of each group of checks, so an early return already carries the right
// one: kEnded from the fresh result, kStreamBroken once a header has arrived, kRejected once the
// tail has matched. Short reads after the header set it back to kEnded.
bool ImageBlockReceiver::ReadChecked(ByteSource& source, std::vector<std::uint8_t>& data,
                                     BlockResult& result) {
  result = BlockResult{};
  std::array<std::uint8_t, kHeaderSize> header_bytes;
  if (!source.ReadExact(header_bytes)) {
    result.error = "stream ended before a block header";
    return false;
  }
  result.outcome = BlockOutcome::kStreamBroken;
  if (!ParseHeader(header_bytes, result.header, result.error)) {
    return false;
  }
  std::array<std::uint8_t, kBodyHeadSize> body_head;
  if (!source.ReadExact(body_head)) {
    result.outcome = BlockOutcome::kEnded;
    result.error = "stream ended inside a block";
    return false;
  }
  if (!ParseBodyHead(body_head, result.enclen, result.error)) {
    return false;
  }
  // Bounded before anything is allocated or read.
  const std::size_t bound = EncodedLengthBound(result.header.rawlen);
  if (result.enclen > bound) {
    result.error = "encoded length " + std::to_string(result.enclen) + " exceeds the bound " +
                   std::to_string(bound) + " for raw length " +
                   std::to_string(result.header.rawlen);
    return false;
  }
  // Resizing lets a caller reuse one buffer for many blocks; its old contents are overwritten.
  data.resize(result.enclen);
  std::array<std::uint8_t, kTrailerSize> trailer_bytes;
  if (!source.ReadExact(data) || !source.ReadExact(trailer_bytes)) {
    result.outcome = BlockOutcome::kEnded;
    result.error = "stream ended inside a block";
    return false;
  }
  result.trailer = ParseTrailer(trailer_bytes);
  if (!result.trailer.tail_ok) {
    result.error = "bad block tail (expected \"IBTAIL\")";
    return false;
  }

  // From here the whole block has been consumed, so a fault in its content leaves the source at
  // the start of the next block.
  result.outcome = BlockOutcome::kRejected;
  result.error = JudgeContent(result.header, result.trailer);
  // Updated after JudgeContent, which compares with the previous number, and for rejected blocks
  // too. After 1, 2, 5 the 5 is rejected, but a following 6 is accepted.
  last_sequence_ = result.trailer.sequence;
  return result.error.empty();
}

BlockResult ImageBlockReceiver::ReadBlock(ByteSource& source) {
  BlockResult result;
  if (ReadChecked(source, data_, result) &&
      DecodeInOrder(result.header, data_, pixels_, result.error)) {
    Paste(result, pixels_);
  }
  return result;
}

bool ImageBlockReceiver::DecodeStandalone(StandaloneDecoders& decoders, const BlockHeader& header,
                                          std::span<const std::uint8_t> data,
                                          std::vector<std::uint8_t>& pixels, std::string& error) {
  if (header.coding == kCodingLzo)
    return decoders.lzo.Decode(data, header.bpp, header.width(), header.height(), pixels, error);
  return decoders.jpeg.Decode(data, header.width(), header.height(), pixels, error);
}

bool ImageBlockReceiver::DecodeInOrder(const BlockHeader& header,
                                       std::span<const std::uint8_t> data,
                                       std::vector<std::uint8_t>& pixels, std::string& error) {
  if (StandsAlone(header.coding))
    return DecodeStandalone(standalone_, header, data, pixels, error);
  return h264_.Decode(data, header.width(), header.height(), pixels, error);
}

// Relies on ReadChecked having found the rectangle on the canvas, and on `pixels` holding width x
// height x 4 bytes, as neither is tested here.
void ImageBlockReceiver::Paste(BlockResult& result, const std::vector<std::uint8_t>& pixels) {
  canvas_.Paste(result.header.x1, result.header.y1, result.header.width(), result.header.height(),
                pixels.data());
  result.outcome = BlockOutcome::kPasted;
}

// The first failing check supplies the text. Before any block the last number is 0, so only 1
// passes the sequence check; later, 1 is still accepted whatever came before it. The rectangle
// check is what keeps Paste within the canvas buffer.
std::string ImageBlockReceiver::JudgeContent(const BlockHeader& header,
                                             const BlockTrailer& trailer) const {
  if (header.coding != kCodingLzo && header.coding != kCodingJpeg && header.coding != kCodingH264) {
    return "unknown coding " + std::to_string(header.coding);
  }
  if (header.coding == kCodingLzo ? header.bpp != 16 && header.bpp != 24 && header.bpp != 32
                                  : header.bpp != 32) {
    return "bpp " + std::to_string(header.bpp) + " not valid for coding " +
           std::to_string(header.coding);
  }
  if (header.reserved != 0 || !trailer.reserved_zero) {
    return "reserved bytes are not zero";
  }
  // The first block after a start carries 1; every other one the next number.
  if (trailer.sequence != 1 && trailer.sequence != last_sequence_ + 1) {
    return "sequence number " + std::to_string(trailer.sequence) + " follows " +
           std::to_string(last_sequence_);
  }
  if (trailer.ftot == 0 || trailer.fsn == 0 || trailer.fsn > trailer.ftot) {
    return "block " + std::to_string(trailer.fsn) + " of " + std::to_string(trailer.ftot) +
           " in its frame";
  }
  if (!canvas_.Contains(header.x1, header.y1, header.x2, header.y2)) {
    return "block " + Rect(header) + " lies outside the " + std::to_string(canvas_.width()) + "x" +
           std::to_string(canvas_.height()) + " canvas";
  }
  return {};
}

}  // namespace velmora::receiver
