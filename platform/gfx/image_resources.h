// Images by numeric resource id, from PNG data embedded in the program at build time
// (see velmora_embed_images in this folder's CMakeLists.txt).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/gfx/surface.h"

namespace velmora::platform {

// Registers the PNG bytes of one id; the bytes must outlive the program (static data).
// A later registration of the same id replaces the earlier one.
void RegisterImageResource(int id, std::span<const uint8_t> png);
// The decoded image of `id`, decoded once and shared; nullptr for an unknown id or bad data.
std::shared_ptr<const Surface> LoadImageResource(int id);

}  // namespace velmora::platform
