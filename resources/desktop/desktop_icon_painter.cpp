// Paints the installed program's desktop icon: the first frame of the window icon's skin strip,
// its colour-key magenta made transparent, as a 48 x 48 PNG (the frame's empty last row and
// column are left out).
//   desktop_icon_painter <png file>
#include <iostream>

#include "platform/gfx/png.h"
#include "resources/skin-images/skin_images.h"

namespace {

namespace vp = velmora::platform;

// The window icon of the main window (CQZinMainDlg::kIconImage).
constexpr int kWindowIconImage = 5178;
constexpr int kIconSize = 48;
constexpr uint32_t kColourKey = 0xFF00FF;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: desktop_icon_painter <png file>\n";
    return 2;
  }
  const velmora::skin_images::SkinImage* image =
      velmora::skin_images::FindSkinImage(kWindowIconImage);
  std::string error;
  const auto strip = image ? vp::DecodePng(image->png, &error) : std::nullopt;
  if (!strip || strip->width() < kIconSize * image->frames || strip->height() < kIconSize) {
    std::cerr << "desktop_icon_painter: no window icon to paint from " << error << "\n";
    return 1;
  }
  vp::Surface icon(kIconSize, kIconSize, 0);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const uint32_t pixel = strip->Pixel(x, y);
      icon.SetPixel(x, y, (pixel & 0xFFFFFF) == kColourKey ? 0 : pixel | 0xFF000000);
    }
  }
  if (!vp::WritePngFile(icon, argv[1])) {
    std::cerr << "desktop_icon_painter: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
