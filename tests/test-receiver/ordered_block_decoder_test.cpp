/*
 * Checks that OrderedBlockDecoder hands blocks to its callback in the order they were pushed. The
 * helpers make real JPEG data and wrap it in blocks with a sequence number. The test pushes nine
 * blocks of mixed size and validity, lets the decoder end, and then compares the recorded
 * deliveries with the sequence 1 to 9.
 */
#include "tools/test-receiver/ordered_block_decoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace velmora::test_receiver {
namespace {

using Block = OrderedBlockDecoder::Block;

std::vector<std::uint8_t> Jpeg(int width, int height) {
  std::vector<std::uint8_t> pixels(size_t(width) * size_t(height) * 4);
  // The remainder stays between 0 and 250, so it fits a byte, and the data is the same on every
  // run: bytes 0, 1 and 2 are 0, 138 and 25.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint8_t(i * 7919 % 251);  // noise: slow to decode when large
  tjhandle compressor = tjInitCompress();
  // Starting from null makes TurboJPEG allocate the output buffer, which is why it is released
  // with tjFree after the copy.
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  tjCompress2(compressor, pixels.data(), width, width * 4, height, TJPF_BGRX, &jpeg, &length,
              TJSAMP_420, 85, 0);
  std::vector<std::uint8_t> bytes(jpeg, jpeg + length);
  tjFree(jpeg);
  tjDestroy(compressor);
  return bytes;
}

Block JpegBlock(std::uint32_t sequence, int width, int height, std::vector<std::uint8_t> data) {
  Block block;
  block.result.header.coding = receiver::kCodingJpeg;
  block.result.header.bpp = 32;
  // The far corner is inclusive: a width of 16 gives x2 = 15.
  block.result.header.x2 = std::uint16_t(width - 1);
  block.result.header.y2 = std::uint16_t(height - 1);
  block.result.trailer.sequence = sequence;
  block.data = std::move(data);
  return block;
}

struct Delivered {
  std::uint32_t sequence;
  bool decoded;
  std::size_t pixel_bytes;
};

// A large block first and small ones after it finish decoding out of order; a refused block and
// one that fails to decode keep their places, and nothing is lost when the decoder ends.
TEST(OrderedBlockDecoderTest, DeliversEveryBlockInReadOrderWhateverFinishesFirst) {
  // The lock and the list are declared outside the inner scope so that they outlive the decoder,
  // whose callback uses both. Once the scope ends the list is read without the lock, which relies
  // on the decoder's destructor delivering everything first.
  std::mutex lock;
  std::vector<Delivered> delivered;
  {
    OrderedBlockDecoder decoder(4, 3, [&](Block& block) {
      std::lock_guard guard(lock);
      delivered.push_back(
          {block.result.trailer.sequence, block.decoded, block.decoded ? block.pixels.size() : 0});
    });
    decoder.PushToDecode(JpegBlock(1, 1920, 1080, Jpeg(1920, 1080)));
    for (std::uint32_t sequence = 2; sequence <= 6; ++sequence)
      decoder.PushToDecode(JpegBlock(sequence, 16, 16, Jpeg(16, 16)));
    Block refused = decoder.TakeSpare();
    refused.result.trailer.sequence = 7;
    decoder.PushAsIs(std::move(refused));
    // The data opens with the JPEG start marker FF D8 but no valid segment follows, so decoding is
    // tried and fails, unlike block 7, which is never decoded.
    decoder.PushToDecode(JpegBlock(8, 16, 16, {0xFF, 0xD8, 0x00, 0x01}));
    decoder.PushToDecode(JpegBlock(9, 32, 8, Jpeg(32, 8)));
  }
  // The count is asserted first because the checks below index the list directly.
  ASSERT_EQ(delivered.size(), 9u);
  for (std::uint32_t i = 0; i < 9; ++i)
    EXPECT_EQ(delivered[i].sequence, i + 1);
  EXPECT_EQ(delivered[0].pixel_bytes, 1920u * 1080u * 4u);
  EXPECT_EQ(delivered[1].pixel_bytes, 16u * 16u * 4u);
  EXPECT_FALSE(delivered[6].decoded);
  EXPECT_FALSE(delivered[7].decoded);
  EXPECT_EQ(delivered[8].pixel_bytes, 32u * 8u * 4u);
}

}  // namespace
}  // namespace velmora::test_receiver
