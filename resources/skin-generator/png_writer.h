// PNG encoding of an RGB picture (libpng).
#pragma once

#include <cstdint>
#include <vector>

namespace skin_art {

// Encodes width x height 8-bit RGB pixels; empty on failure.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace skin_art
