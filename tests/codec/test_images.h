// Synthetic screen contents for codec tests and benchmarks, and picture comparison.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::testing {

// A desktop-like B, G, R, unused image: a gradient background, flat windows with title bars,
// lines of small dark glyph-like marks on white, and a photo-like patch. `frame` moves the
// windows so that successive frames differ like a screen in use.
std::vector<std::uint8_t> MakeDesktopImage(int width, int height, int frame = 0);

// Peak signal-to-noise ratio in dB over B, G and R of two images with the given row strides in
// bytes; 99 when they are equal.
double Psnr(const std::uint8_t* a, int a_stride, const std::uint8_t* b, int b_stride, int width,
            int height);

}  // namespace velmora::testing
