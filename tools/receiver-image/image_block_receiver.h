// Reads image blocks from a byte stream, checks every field, decodes them onto a canvas of the
// receiver's screen size, and says what to acknowledge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/receiver-image/block_decoders.h"
#include "tools/receiver-image/block_format.h"
#include "tools/receiver-image/byte_source.h"
#include "tools/receiver-image/canvas.h"

namespace velmora::receiver {

enum class BlockOutcome {
  kPasted,        // decoded and drawn; acknowledge `trailer.sequence`
  kRejected,      // read whole but not drawn (see error); the stream stays in step
  kStreamBroken,  // framing broken or a length out of bounds: the connection must close
  kEnded,         // the source ended before a whole block (nothing half-drawn)
};

struct BlockResult {
  BlockOutcome outcome = BlockOutcome::kEnded;
  std::string error;
  BlockHeader header;
  std::uint32_t enclen = 0;
  BlockTrailer trailer;
};

class ImageBlockReceiver {
 public:
  // Largest encoded length taken from the network, whatever the header says.
  static constexpr std::size_t kDefaultMaxEncodedBytes = 64u << 20;

  ImageBlockReceiver(int canvas_width, int canvas_height,
                     std::size_t max_encoded_bytes = kDefaultMaxEncodedBytes);

  // Reads one whole block from `source` and draws it when it is sound.
  BlockResult ReadBlock(ByteSource& source);

  const Canvas& canvas() const { return canvas_; }
  Canvas& canvas() { return canvas_; }
  // Sequence number of the last block read (0 before the first).
  std::uint32_t last_sequence() const { return last_sequence_; }

 private:
  // The largest encoded length a block of `rawlen` raw bytes may have: incompressible data grows
  // a little, and a tiny JPEG or H.264 picture carries tables and parameter sets.
  std::size_t EncodedLengthBound(std::uint32_t rawlen) const;
  // Content checks of a framed block; an empty text when it may be drawn.
  std::string JudgeContent(const BlockHeader& header, const BlockTrailer& trailer) const;
  bool Decode(const BlockHeader& header, std::string& error);

  Canvas canvas_;
  std::size_t max_encoded_bytes_;
  std::uint32_t last_sequence_ = 0;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> pixels_;
  LzoBlockDecoder lzo_;
  JpegBlockDecoder jpeg_;
  H264BlockDecoder h264_;
};

}  // namespace velmora::receiver
