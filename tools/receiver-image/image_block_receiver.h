// Reads image blocks from a byte stream, checks every field, decodes them onto a canvas of the
// receiver's screen size, and says what to acknowledge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
  // Decoders for the codings whose blocks stand alone (LZO, JPEG): one set per decoding thread.
  struct StandaloneDecoders {
    LzoBlockDecoder lzo;
    JpegBlockDecoder jpeg;
  };

  // Largest encoded length taken from the network, whatever the header says.
  static constexpr std::size_t kDefaultMaxEncodedBytes = 64u << 20;

  ImageBlockReceiver(int canvas_width, int canvas_height,
                     std::size_t max_encoded_bytes = kDefaultMaxEncodedBytes);

  // Reads one whole block from `source` and draws it when it is sound.
  BlockResult ReadBlock(ByteSource& source);

  // ReadBlock in steps, for a caller that decodes on other threads. ReadChecked reads one block
  // into `data` and checks it: true when it is sound and may be decoded (`result.outcome` stays
  // kRejected until it is pasted); false with the outcome and error set otherwise. Blocks must be
  // read in stream order on one thread.
  bool ReadChecked(ByteSource& source, std::vector<std::uint8_t>& data, BlockResult& result);
  // Whether a coding's blocks can be decoded apart from the blocks before them.
  static bool StandsAlone(std::uint8_t coding) { return coding != kCodingH264; }
  // Decodes a checked LZO or JPEG block with the caller's decoders (any thread).
  static bool DecodeStandalone(StandaloneDecoders& decoders, const BlockHeader& header,
                               std::span<const std::uint8_t> data,
                               std::vector<std::uint8_t>& pixels, std::string& error);
  // Decodes a checked block of any coding with the receiver's own decoders (the reading thread,
  // in stream order: an H.264 picture depends on those before it).
  bool DecodeInOrder(const BlockHeader& header, std::span<const std::uint8_t> data,
                     std::vector<std::uint8_t>& pixels, std::string& error);
  // Draws decoded pixels of a checked block and marks it pasted.
  void Paste(BlockResult& result, const std::vector<std::uint8_t>& pixels);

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

  Canvas canvas_;
  std::size_t max_encoded_bytes_;
  std::uint32_t last_sequence_ = 0;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> pixels_;
  StandaloneDecoders standalone_;
  H264BlockDecoder h264_;
};

}  // namespace velmora::receiver
