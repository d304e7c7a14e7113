// Colour conversion of captured pixels to the encoder's planar 4:2:0 input.
#pragma once

#include <cstdint>

namespace velmora::platform {

// BT.601, studio range. `width` and `height` are even; each chroma sample is the mean of its
// 2 x 2 pixels.
void BgrxToI420(const std::uint8_t* bgrx, int width, int height, std::uint8_t* y, int y_stride,
                std::uint8_t* u, int u_stride, std::uint8_t* v, int v_stride);

}  // namespace velmora::platform
