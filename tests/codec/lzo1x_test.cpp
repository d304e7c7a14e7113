/*
 * Takes the LZO1X wrapper through round trips and through calls it must refuse. Input is
 * compressed into a buffer of at least the bound for its size, and only the packed length reported
 * is handed to decompression. Both directions return an optional size, which is empty on failure.
 */
#include "platform/lzo/lzo1x.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <numeric>
#include <random>

namespace velmora::platform {
namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<std::uint8_t> Noise(std::size_t size) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

TEST(Lzo1xTest, WorkMemoryIsWhatTheLibraryNeedsNotAFixedFigure) {
  Lzo1xCompressor compressor;
  EXPECT_EQ(compressor.work_memory_size(), LZO1X_1_MEM_COMPRESS);
  EXPECT_GE(compressor.work_memory_size(), 65536u);
}

TEST(Lzo1xTest, RoundTripsCompressibleAndIncompressibleData) {
  std::vector<std::uint8_t> pattern(300000);
  // The values wrap at 256, so the pattern repeats every 256 bytes and compresses well.
  std::iota(pattern.begin(), pattern.end(), 0);
  // Noise may grow when packed, which is what the bound allows for; the single byte is the
  // smallest input tried.
  for (const auto& input : {pattern, Noise(300000), std::vector<std::uint8_t>(1, 42)}) {
    Lzo1xCompressor compressor;
    std::vector<std::uint8_t> packed(Lzo1xBound(input.size()));
    const auto packed_size = compressor.Compress(input, packed);
    ASSERT_TRUE(packed_size);
    EXPECT_LE(*packed_size, Lzo1xBound(input.size()));

    std::vector<std::uint8_t> unpacked(input.size());
    const auto unpacked_size = Lzo1xDecompress(std::span(packed).first(*packed_size), unpacked);
    ASSERT_TRUE(unpacked_size);
    EXPECT_EQ(*unpacked_size, input.size());
    EXPECT_EQ(unpacked, input);
  }
}

TEST(Lzo1xTest, RefusesAnOutputBufferBelowTheBound) {
  const auto input = Noise(10000);
  Lzo1xCompressor compressor;
  // One byte below the bound is refused, whatever the packed size would have been.
  std::vector<std::uint8_t> packed(Lzo1xBound(input.size()) - 1);
  EXPECT_FALSE(compressor.Compress(input, packed));
}

TEST(Lzo1xTest, DecompressionNeverWritesPastTheOutput) {
  std::vector<std::uint8_t> input(50000, 7);
  Lzo1xCompressor compressor;
  std::vector<std::uint8_t> packed(Lzo1xBound(input.size()));
  const auto packed_size = compressor.Compress(input, packed);
  ASSERT_TRUE(packed_size);
  packed.resize(*packed_size);

  // One byte short of the real size, so a missing check would write just past the end.
  std::vector<std::uint8_t> too_small(input.size() - 1);
  EXPECT_FALSE(Lzo1xDecompress(packed, too_small));

  auto corrupt = packed;
  // Damages the middle of the stream and then cuts off its last three bytes, where LZO1X keeps its
  // end marker.
  corrupt[corrupt.size() / 2] ^= 0xFF;
  corrupt.resize(corrupt.size() - 3);
  std::vector<std::uint8_t> output(input.size());
  EXPECT_FALSE(Lzo1xDecompress(corrupt, output));
}

}  // namespace
}  // namespace velmora::platform
