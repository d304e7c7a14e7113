// Every skin picture by resource id: its frame size, frame count and how it is painted.
#pragma once

#include <functional>
#include <vector>

#include "raster.h"

namespace skin_art {

struct ImageSpec {
  int id;
  int frame_width;
  int height;
  int frames;
  Color matte;  // what the picture sits on, for its smooth edges
  // Paints one frame in frame coordinates (0, 0) .. (frame_width, height).
  std::function<void(Canvas&, int frame)> paint;
};

std::vector<ImageSpec> SkinImageCatalogue();

}  // namespace skin_art
