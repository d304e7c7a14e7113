// Renders every skin picture into artefacts/skin-images.png for review. (The main window made
// of these pictures is rendered by the skin element tests, into artefacts/main-window.png.)
#include <gtest/gtest.h>

#include <filesystem>

#include "png_pixels.h"
#include "resources/skin-images/skin_images.h"

namespace {

using skin_test::Picture;
using skin_test::Rgb;
using velmora::skin_images::FindSkinImage;

constexpr Rgb kPage{236, 239, 243};

Picture Decoded(int id) {
  const auto* image = FindSkinImage(id);
  EXPECT_NE(image, nullptr) << id;
  if (image == nullptr)
    return Picture(1, 1, kPage);
  auto picture = skin_test::DecodePng(image->png);
  EXPECT_TRUE(picture) << id;
  return picture ? *picture : Picture(1, 1, kPage);
}

TEST(SkinImageSheet, EveryPictureOnOneSheet) {
  // Small pictures enlarged so their detail can be judged; the tall dialog backgrounds, which
  // differ only in height, are left out.
  constexpr int kGap = 10, kWidth = 1600, kTallest = 180;
  struct Placed {
    Picture picture;
    int scale, x, y;
  };
  std::vector<Placed> placed;
  int x = kGap, y = kGap, shelf = 0, height = 0;
  for (const auto& image : velmora::skin_images::AllSkinImages()) {
    if (image.height > kTallest)
      continue;
    const int scale = image.height <= 30 ? 4 : image.height <= 90 ? 2 : 1;
    const int w = std::min(image.width * scale, kWidth - 2 * kGap), h = image.height * scale;
    if (x + w + kGap > kWidth) {
      x = kGap;
      y += shelf + kGap;
      shelf = 0;
    }
    placed.push_back({Decoded(image.id), scale, x, y});
    x += w + kGap;
    shelf = std::max(shelf, h);
    height = y + shelf + kGap;
  }
  Picture sheet(kWidth, height, Rgb{120, 120, 128});
  for (const auto& p : placed) {
    skin_test::DrawEnlarged(sheet, p.picture, p.scale, p.x, p.y);
  }
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  EXPECT_TRUE(skin_test::WritePng(sheet, VELMORA_ARTEFACT_DIR "/skin-images.png"));
}

}  // namespace
