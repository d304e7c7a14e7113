// The skin pictures, embedded in the program as PNG and looked up by resource id. Each is a
// horizontal strip of `frames` equal frames; magenta (255, 0, 255) marks transparent pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::skin_images {

struct SkinImage {
  int id;
  int width;  // of the whole strip
  int height;
  int frames;
  std::span<const unsigned char> png;
};

// The picture of a resource id, or nullptr when there is none.
const SkinImage* FindSkinImage(int id);

// Every picture, ascending by id.
std::span<const SkinImage> AllSkinImages();

}  // namespace velmora::skin_images
