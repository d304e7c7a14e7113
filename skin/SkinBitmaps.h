// The skin pictures by resource id: the embedded skin images, decoded once and shared.
#pragma once

#include <memory>

#include "platform/gfx/surface.h"

// The decoded picture of `bitmap_id`, or nullptr when the program has no picture of that id.
std::shared_ptr<const velmora::platform::Surface> LoadSkinBitmap(int bitmap_id);
