// Hands the changed rectangles of one frame to a source's callback as IMAGE_BLOCKs, the one way
// every frame source (screen capture, synthetic source, still picture) fills them in.
#pragma once

#include <cstdint>
#include <span>

#include "platform/capture/frame_buffer_base.h"
#include "platform/capture/frame_geometry.h"

namespace velmora::platform {

// What every block of one delivered frame shares.
struct DeliveredFrame {
  uint8_t* pixels = nullptr;  // the frame buffer, rows padded to whole 32-bit words
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;  // of the output pixels: a block's size counts in these
  int output_format = COLOR_FORMAT_RGB32;
  int elapsed_ms = 0;  // since the source's first capture
  bool refresh = false;
};

// Where blocks go: the callback a source was opened with (none: nothing is delivered).
struct BlockSink {
  CaptureCallback callback = nullptr;
  void* user_data = nullptr;
};

// Delivers one block per rectangle, numbered 1..n of n. The numbers are 16-bit: a frame carries
// at most 65535 blocks and rectangles past that are not delivered. Returns n.
int DeliverFrameBlocks(const DeliveredFrame& frame, std::span<const PixelRect> changed,
                       const BlockSink& sink);

// Delivers a block without pixels (y1 = y2 = -1) that ends a frame in which nothing changed.
void DeliverFrameMarker(const DeliveredFrame& frame, const BlockSink& sink);

}  // namespace velmora::platform
