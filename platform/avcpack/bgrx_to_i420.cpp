/*
 * Converts packed 4-byte pixels to separate Y, U and V planes in integer arithmetic. The image is
 * taken two rows at a time: each row yields its own luma row, and the pair together yields one row
 * of U and one of V at half width.
 */
#include "platform/avcpack/bgrx_to_i420.h"

// Row loops over plain arrays without aliasing, so that the compiler vectorises them: the
// conversion is a large part of the encoder's time per frame.
namespace velmora::platform {
namespace {
void LumaRow(const std::uint8_t* __restrict bgrx, int width, std::uint8_t* __restrict y) {
  for (int x = 0; x < width; ++x) {
    const int b = bgrx[x * 4], g = bgrx[x * 4 + 1], r = bgrx[x * 4 + 2];
    // The weights are scaled by 256 and 128 rounds: white gives (220 * 255 + 128) >> 8 = 219, plus
    // 16 is 235; black gives 16.
    y[x] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
  }
}
void ChromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, int width,
               std::uint8_t* __restrict u, std::uint8_t* __restrict v) {
  for (int x = 0; x < width / 2; ++x) {
    const int b = top[x * 8] + top[x * 8 + 4] + bottom[x * 8] + bottom[x * 8 + 4];
    const int g = top[x * 8 + 1] + top[x * 8 + 5] + bottom[x * 8 + 1] + bottom[x * 8 + 5];
    const int r = top[x * 8 + 2] + top[x * 8 + 6] + bottom[x * 8 + 2] + bottom[x * 8 + 6];
    // The inputs are sums of four pixels, so the shift by 10 divides by 256 and by 4 at once. The
    // weights add up to 0, so greys give 128.
    u[x] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
    v[x] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
  }
}

}  // namespace

void BgrxToI420(const std::uint8_t* bgrx, int width, int height, std::uint8_t* y, int y_stride,
                std::uint8_t* u, int u_stride, std::uint8_t* v, int v_stride) {
  const long pitch = static_cast<long>(width) * 4;
  for (int row = 0; row < height; row += 2) {
    const std::uint8_t* top = bgrx + row * pitch;
    LumaRow(top, width, y + static_cast<long>(row) * y_stride);
    LumaRow(top + pitch, width, y + static_cast<long>(row + 1) * y_stride);
    ChromaRow(top, top + pitch, width, u + static_cast<long>(row / 2) * u_stride,
              v + static_cast<long>(row / 2) * v_stride);
  }
}
}  // namespace velmora::platform
