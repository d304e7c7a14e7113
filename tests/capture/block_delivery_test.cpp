/*
 * Checks how the changed rectangles of a frame reach a callback as numbered blocks. The fixture
 * supplies a 640 x 480 frame and a sink whose callback, Collect, appends a copy of each block to
 * blocks_ for the tests to inspect. Rectangles have inclusive corners, and block numbers start at
 * 1.
 */
#include "platform/capture/block_delivery.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::platform {
namespace {

unsigned long Collect(IMAGE_BLOCK* block, void* blocks) {
  static_cast<std::vector<IMAGE_BLOCK>*>(blocks)->push_back(*block);
  return 0;
}

class BlockDeliveryTest : public ::testing::Test {
 protected:
  // Four bytes stand for the whole frame: the tests compare only the pointer, so delivery must
  // pass it on without reading pixels.
  uint8_t pixels_[4] = {};
  DeliveredFrame frame_{.pixels = pixels_,
                        .width = 640,
                        .height = 480,
                        .bits_per_pixel = 16,
                        .output_format = COLOR_FORMAT_RGB565,
                        .elapsed_ms = 1234,
                        .refresh = true};
  std::vector<IMAGE_BLOCK> blocks_;
  BlockSink sink_{Collect, &blocks_};
};

TEST_F(BlockDeliveryTest, EachRectangleBecomesANumberedBlockOfTheFrame) {
  const PixelRect changed[] = {{10, 20, 19, 21}, {0, 0, 639, 479}};
  EXPECT_EQ(DeliverFrameBlocks(frame_, changed, sink_), 2);
  ASSERT_EQ(blocks_.size(), 2u);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    SCOPED_TRACE(i);
    const IMAGE_BLOCK& b = blocks_[i];
    EXPECT_EQ(b.pFrame, pixels_);
    EXPECT_EQ(b.et, 1234);
    EXPECT_EQ(b.frameWidth, 640);
    EXPECT_EQ(b.frameHeight, 480);
    EXPECT_EQ(b.refresh, 1);
    EXPECT_EQ(b.outputFormat, COLOR_FORMAT_RGB565);
    EXPECT_EQ(b.fsn, i + 1);
    EXPECT_EQ(b.ftot, 2);
    EXPECT_EQ((PixelRect{b.x1, b.y1, b.x2, b.y2}), changed[i]);
  }
  // Both corners count, so 10 to 19 and 20 to 21 make 10 x 2 pixels, 40 bytes.
  EXPECT_EQ(blocks_[0].size, 10 * 2 * 2);  // bytes of 16-bit pixels
  EXPECT_EQ(blocks_[1].size, 640 * 480 * 2);
}

TEST_F(BlockDeliveryTest, AMarkerCarriesNoPixels) {
  frame_.refresh = false;
  DeliverFrameMarker(frame_, sink_);
  ASSERT_EQ(blocks_.size(), 1u);
  const IMAGE_BLOCK& b = blocks_[0];
  // A negative y1 is how a receiver tells a marker from a block with pixels.
  EXPECT_EQ(b.y1, -1);
  EXPECT_EQ(b.y2, -1);
  EXPECT_EQ(b.size, 0);
  EXPECT_EQ(b.fsn, 1);
  EXPECT_EQ(b.ftot, 1);
  EXPECT_EQ(b.et, 1234);
  EXPECT_EQ(b.pFrame, pixels_);
}

TEST_F(BlockDeliveryTest, AFrameHoldsAtMostWhatTheBlockNumbersCount) {
  // 65537 rectangles are two more than 16 bits can number; a count that wrapped would give 1
  // instead of stopping at 65535.
  const std::vector<PixelRect> changed(0x10001, PixelRect{0, 0, 0, 0});
  EXPECT_EQ(DeliverFrameBlocks(frame_, changed, sink_), 0xFFFF);
  ASSERT_EQ(blocks_.size(), 0xFFFFu);
  EXPECT_EQ(blocks_.back().fsn, 0xFFFF);
  EXPECT_EQ(blocks_.back().ftot, 0xFFFF);
  // A source opened without a callback counts its blocks all the same.
  EXPECT_EQ(DeliverFrameBlocks(frame_, changed, {}), 0xFFFF);
}

}  // namespace
}  // namespace velmora::platform
