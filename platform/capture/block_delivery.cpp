/*
 * Turns the changed rectangles of a frame into numbered blocks and passes them to the sink's
 * callback one by one, on the calling thread. Every block points at the whole frame buffer and
 * locates its part by coordinates. The block itself is a local variable, so a callback must copy
 * what it needs before it returns.
 */
#include "platform/capture/block_delivery.h"

#include <algorithm>

namespace velmora::platform {
namespace {

constexpr size_t kMostBlocksPerFrame = 0xFFFF;

IMAGE_BLOCK FrameBlock(const DeliveredFrame& frame) {
  IMAGE_BLOCK block;
  block.pFrame = frame.pixels;
  block.et = frame.elapsed_ms;
  block.frameWidth = frame.width;
  block.frameHeight = frame.height;
  block.refresh = frame.refresh ? 1 : 0;
  block.outputFormat = frame.output_format;
  return block;
}

}  // namespace

int DeliverFrameBlocks(const DeliveredFrame& frame, std::span<const PixelRect> changed,
                       const BlockSink& sink) {
  const auto count = static_cast<uint16_t>(std::min(changed.size(), kMostBlocksPerFrame));
  for (uint16_t i = 0; i < count; ++i) {
    const PixelRect& r = changed[i];
    IMAGE_BLOCK block = FrameBlock(frame);
    // A 100 x 50 rectangle at 32 bits gives 100 * 50 * 4 = 20000 bytes.
    block.size = r.Width() * r.Height() * (frame.bits_per_pixel / 8);
    block.x1 = r.x1;
    block.y1 = r.y1;
    block.x2 = r.x2;
    block.y2 = r.y2;
    block.fsn = static_cast<uint16_t>(i + 1);
    block.ftot = count;
    if (sink.callback)
      sink.callback(&block, sink.user_data);
  }
  return count;
}

void DeliverFrameMarker(const DeliveredFrame& frame, const BlockSink& sink) {
  IMAGE_BLOCK block = FrameBlock(frame);
  block.x1 = block.x2 = 0;
  block.y1 = block.y2 = -1;
  block.fsn = 1;
  block.ftot = 1;
  if (sink.callback)
    sink.callback(&block, sink.user_data);
}

}  // namespace velmora::platform
