/*
 * Finds embedded pictures by id in a constant table of known length.
 */
#include "resources/skin-images/skin_images.h"

#include <algorithm>

namespace velmora::skin_images {

extern const SkinImage kGeneratedSkinImages[];
extern const std::size_t kGeneratedSkinImageCount;

std::span<const SkinImage> AllSkinImages() {
  return {kGeneratedSkinImages, kGeneratedSkinImageCount};
}

const SkinImage* FindSkinImage(int id) {
  const auto all = AllSkinImages();
  // The binary search needs ids in ascending order. It stops at the first id not below the key, so
  // the equality test catches absent ids.
  const auto found = std::lower_bound(
      all.begin(), all.end(), id, [](const SkinImage& image, int key) { return image.id < key; });
  return found != all.end() && found->id == id ? &*found : nullptr;
}

}  // namespace velmora::skin_images
