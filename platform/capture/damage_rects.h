// Bookkeeping of changed areas between frames, and the reads that bring them into the picture:
// bounded however many changes the X server reports, and with few requests per frame, since each
// read waits for the server's answer.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/capture/frame_geometry.h"

namespace velmora::platform {

// Beyond this many separate changes they are kept as their bounding box.
constexpr size_t kMaxDamageRects = 64;
// Beyond this many reads in a frame their bounding box is read at once.
constexpr size_t kMaxReadsPerFrame = 4;

// Adds a changed area; areas already covered add nothing.
void AddDamageRect(std::vector<PixelRect>& damage, const PixelRect& rect);

// The areas to read for a frame whose changed areas are damage, in a picture area_width pixels
// wide: close areas joined, at most kMaxReadsPerFrame of them, and an area at least half as wide
// as the picture widened to whole rows (whole rows land in the picture without a copy).
std::vector<PixelRect> PlanReads(const std::vector<PixelRect>& damage, int area_width);

}  // namespace velmora::platform
