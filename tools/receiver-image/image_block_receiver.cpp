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

std::size_t ImageBlockReceiver::EncodedLengthBound(std::uint32_t rawlen) const {
  const std::size_t bound = std::size_t{rawlen} + rawlen / 16 + kTablesAndParameterSets;
  return std::min(bound, max_encoded_bytes_);
}

BlockResult ImageBlockReceiver::ReadBlock(ByteSource& source) {
  BlockResult result;
  std::array<std::uint8_t, kHeaderSize> header_bytes;
  if (!source.ReadExact(header_bytes)) {
    result.error = "stream ended before a block header";
    return result;
  }
  result.outcome = BlockOutcome::kStreamBroken;
  if (!ParseHeader(header_bytes, result.header, result.error)) {
    return result;
  }
  std::array<std::uint8_t, kBodyHeadSize> body_head;
  if (!source.ReadExact(body_head)) {
    result.outcome = BlockOutcome::kEnded;
    result.error = "stream ended inside a block";
    return result;
  }
  if (!ParseBodyHead(body_head, result.enclen, result.error)) {
    return result;
  }
  // Bounded before anything is allocated or read.
  const std::size_t bound = EncodedLengthBound(result.header.rawlen);
  if (result.enclen > bound) {
    result.error = "encoded length " + std::to_string(result.enclen) + " exceeds the bound " +
                   std::to_string(bound) + " for raw length " +
                   std::to_string(result.header.rawlen);
    return result;
  }
  data_.resize(result.enclen);
  std::array<std::uint8_t, kTrailerSize> trailer_bytes;
  if (!source.ReadExact(data_) || !source.ReadExact(trailer_bytes)) {
    result.outcome = BlockOutcome::kEnded;
    result.error = "stream ended inside a block";
    return result;
  }
  result.trailer = ParseTrailer(trailer_bytes);
  if (!result.trailer.tail_ok) {
    result.error = "bad block tail (expected \"IBTAIL\")";
    return result;
  }

  result.outcome = BlockOutcome::kRejected;
  result.error = JudgeContent(result.header, result.trailer);
  last_sequence_ = result.trailer.sequence;
  if (!result.error.empty()) {
    return result;
  }
  if (!Decode(result.header, result.error)) {
    return result;
  }
  canvas_.Paste(result.header.x1, result.header.y1, result.header.width(), result.header.height(),
                pixels_.data());
  result.outcome = BlockOutcome::kPasted;
  return result;
}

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

bool ImageBlockReceiver::Decode(const BlockHeader& header, std::string& error) {
  switch (header.coding) {
    case kCodingLzo:
      return lzo_.Decode(data_, header.bpp, header.width(), header.height(), pixels_, error);
    case kCodingJpeg:
      return jpeg_.Decode(data_, header.width(), header.height(), pixels_, error);
    default:
      return h264_.Decode(data_, header.width(), header.height(), pixels_, error);
  }
}

}  // namespace velmora::receiver
