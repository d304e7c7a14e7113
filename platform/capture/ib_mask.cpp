/*
 * Clamps a block's rectangle to its frame and copies it row by row into one packed run.
 */
#include <cstring>

#include "platform/capture/frame_buffer_base.h"

int IBMask(uint8_t* dest, const IMAGE_BLOCK* block) {
  if (block == nullptr || block->pFrame == nullptr || block->y1 < 0)
    return 0;
  const int bytes_per_pixel = BitsOfColorFormat(block->outputFormat) / 8;
  const int stride = FrameRowBytes(block->frameWidth, bytes_per_pixel * 8);
  // y1 needs no clamp, since negative values have already returned.
  const int x1 = block->x1 < 0 ? 0 : block->x1;
  const int x2 = block->x2 >= block->frameWidth ? block->frameWidth - 1 : block->x2;
  const int y2 = block->y2 >= block->frameHeight ? block->frameHeight - 1 : block->y2;
  if (x2 < x1 || y2 < block->y1)
    return 0;
  // Three 16-bit pixels take 6 bytes here, while a frame 3 wide has a stride of 8.
  const int row_bytes = (x2 - x1 + 1) * bytes_per_pixel;
  uint8_t* out = dest;
  for (int y = block->y1; y <= y2; ++y) {
    std::memcpy(out, block->pFrame + size_t(y) * stride + size_t(x1) * bytes_per_pixel, row_bytes);
    out += row_bytes;
  }
  return int(out - dest);
}
