#include "skin/SkinBitmaps.h"

#include <mutex>

#include "platform/gfx/image_resources.h"
#include "resources/skin-images/skin_images.h"

std::shared_ptr<const velmora::platform::Surface> LoadSkinBitmap(int bitmap_id) {
  // The pictures join the program's image resources on first use.
  static std::once_flag registered;
  std::call_once(registered, [] {
    for (const auto& image : velmora::skin_images::AllSkinImages())
      velmora::platform::RegisterImageResource(image.id, image.png);
  });
  return velmora::platform::LoadImageResource(bitmap_id);
}
