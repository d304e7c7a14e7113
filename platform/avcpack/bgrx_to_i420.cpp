#include "platform/avcpack/bgrx_to_i420.h"

namespace velmora::platform {
namespace {

inline std::uint8_t Luma(int r, int g, int b) {
  return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

}  // namespace

void BgrxToI420(const std::uint8_t* bgrx, int width, int height, std::uint8_t* y, int y_stride,
                std::uint8_t* u, int u_stride, std::uint8_t* v, int v_stride) {
  const int pitch = width * 4;
  for (int row = 0; row < height; row += 2) {
    const std::uint8_t* top = bgrx + static_cast<long>(row) * pitch;
    const std::uint8_t* bottom = top + pitch;
    std::uint8_t* y_top = y + static_cast<long>(row) * y_stride;
    std::uint8_t* y_bottom = y_top + y_stride;
    std::uint8_t* u_row = u + static_cast<long>(row / 2) * u_stride;
    std::uint8_t* v_row = v + static_cast<long>(row / 2) * v_stride;
    for (int column = 0; column < width; column += 2) {
      const std::uint8_t* p[4] = {top + column * 4, top + column * 4 + 4, bottom + column * 4,
                                  bottom + column * 4 + 4};
      y_top[column] = Luma(p[0][2], p[0][1], p[0][0]);
      y_top[column + 1] = Luma(p[1][2], p[1][1], p[1][0]);
      y_bottom[column] = Luma(p[2][2], p[2][1], p[2][0]);
      y_bottom[column + 1] = Luma(p[3][2], p[3][1], p[3][0]);
      const int b = p[0][0] + p[1][0] + p[2][0] + p[3][0];
      const int g = p[0][1] + p[1][1] + p[2][1] + p[3][1];
      const int r = p[0][2] + p[1][2] + p[2][2] + p[3][2];
      // Sums of four pixels: the extra factor 4 goes into the shift.
      u_row[column / 2] =
          static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
      v_row[column / 2] =
          static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
  }
}

}  // namespace velmora::platform
