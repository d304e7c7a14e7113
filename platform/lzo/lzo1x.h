// LZO1X-1 block compression on liblzo2: the packing of raw pixel blocks in the LZO image coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::platform {

// The largest output LZO1X can produce for `input_size` bytes (incompressible input grows).
constexpr std::size_t Lzo1xBound(std::size_t input_size) {
  return input_size + input_size / 16 + 64 + 3;
}

// One compressor per thread: it owns the work memory the compressor needs (its size depends on
// the pointer size, so it is taken from the library, never a fixed figure).
class Lzo1xCompressor {
 public:
  Lzo1xCompressor();
  Lzo1xCompressor(const Lzo1xCompressor&) = delete;
  Lzo1xCompressor& operator=(const Lzo1xCompressor&) = delete;

  // Compresses `input` into `output` and returns the compressed length, or nothing when the
  // library failed or `output` is smaller than Lzo1xBound(input.size()).
  std::optional<std::size_t> Compress(std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output);

  std::size_t work_memory_size() const { return work_memory_.size(); }

 private:
  std::vector<std::uint8_t> work_memory_;
};

// Decompresses `input` into `output`; returns the decompressed length, or nothing when the input
// is corrupt or would decompress to more than output.size() bytes (never writes past it).
std::optional<std::size_t> Lzo1xDecompress(std::span<const std::uint8_t> input,
                                           std::span<std::uint8_t> output);

}  // namespace velmora::platform
