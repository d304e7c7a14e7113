// Every picture the tables and the program name exists, decodes, and fits its use.
#include "resources/skin-images/skin_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "dialogs/layout/layout_tables.h"
#include "png_pixels.h"

using velmora::dialogs::AllSkinLayoutTables;
using velmora::dialogs::SkinLayoutRecord;

namespace velmora::skin_images {
namespace {

struct Size {
  int width, height, frames;
  bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& s) {
  return out << s.width << "x" << s.height << " (" << s.frames << " frames)";
}

// The strip a record needs: its frames side by side, each the element's size.
Size ExpectedStrip(const SkinLayoutRecord& r, bool large_main_window) {
  const int frames = r.m_nFrameCount <= 0 ? 1 : r.m_nFrameCount;
  Size size{r.m_nWidth * frames, r.m_nHeight, frames};
  // The large title buttons are 22 x 22 frames; their records carry the width of the strip.
  if (large_main_window && (r.m_nCtrlID == 10009 || r.m_nCtrlID == 10010 || r.m_nCtrlID == 10011)) {
    size.width = r.m_nWidth;
  }
  // One background serves the 199- and the 200-high dialogs: it is 200 high, and the 199-high
  // window shows all but its last row.
  if (r.m_nBitmapID == 5095) {
    size.height = 200;
  }
  return size;
}

TEST(SkinImages, EveryPictureOfEveryTableExistsWithTheRecordsSize) {
  int checked = 0;
  for (const auto& [label, table] : AllSkinLayoutTables()) {
    const bool large_main_window = label == "main window B";
    for (const auto& r : table) {
      if (r.IsEnd() || r.m_nBitmapID == 0) {
        continue;
      }
      SCOPED_TRACE(label + " " + r.m_szName);
      const SkinImage* image = FindSkinImage(r.m_nBitmapID);
      ASSERT_NE(image, nullptr) << "no picture " << r.m_nBitmapID;
      EXPECT_EQ((Size{image->width, image->height, image->frames}),
                ExpectedStrip(r, large_main_window))
          << "picture " << r.m_nBitmapID;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 102 + 268 - 2);  // every picture and button but the login-code buttons
}

TEST(SkinImages, PicturesNamedOnlyInCodeExistWithTheSizeOfTheirPlace) {
  // id -> the picture whose place it takes (same element, other panel, state or interface).
  const std::map<int, int> stand_ins = {
      {5000, 5009}, {5013, 5009}, {5159, 5125},  // window backgrounds
      {5065, 5061}, {5164, 5127},                // separators
      {5043, 5026}, {5044, 5027}, {5042, 5025},  // video-panel title buttons
      {5161, 5126}, {5160, 5128}, {5163, 5129},
      {5075, 5073}, {5079, 5073},                // connection failed, login
      {5031, 5030}, {5176, 5136},                // pause button while paused
      {5051, 5052}, {5174, 5145}, {5162, 5145},  // mute and volume
      {5063, 5059}, {5177, 5175},                // video-panel login-code digits
      {5056, 5055}, {5058, 5055},                // message icons
  };
  for (const auto& [id, like] : stand_ins) {
    const SkinImage* image = FindSkinImage(id);
    const SkinImage* model = FindSkinImage(like);
    ASSERT_NE(image, nullptr) << id;
    ASSERT_NE(model, nullptr) << like;
    EXPECT_EQ((Size{image->width, image->height, image->frames}),
              (Size{model->width, model->height, model->frames}))
        << id << " in place of " << like;
  }
  for (int id = 5098; id <= 5107; ++id) {  // access-point list icons
    const SkinImage* image = FindSkinImage(id);
    ASSERT_NE(image, nullptr) << id;
    EXPECT_EQ((Size{image->width, image->height, image->frames}), (Size{16, 16, 1})) << id;
  }
}

TEST(SkinImages, EveryPictureDecodesToItsStatedSize) {
  ASSERT_FALSE(AllSkinImages().empty());
  for (const SkinImage& image : AllSkinImages()) {
    SCOPED_TRACE(image.id);
    EXPECT_TRUE(image.id >= 5000 && image.id <= 5178);
    EXPECT_EQ(image.width % image.frames, 0) << "frames of unequal width";
    const auto picture = skin_test::DecodePng(image.png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, image.width);
    EXPECT_EQ(picture->height, image.height);
  }
  const auto all = AllSkinImages();
  EXPECT_TRUE(std::adjacent_find(all.begin(), all.end(),
                                 [](const auto& a, const auto& b) { return a.id >= b.id; }) ==
              all.end())
      << "ids must be unique and ascending for the lookup";
  EXPECT_EQ(FindSkinImage(4999), nullptr);
  EXPECT_EQ(FindSkinImage(5001), nullptr);
}

TEST(SkinImages, FramesOfButtonStripsDiffer) {
  // Normal, hover, pressed and disabled must be told apart.
  for (const int id : {5021, 5024, 5025, 5030, 5032, 5036, 5047, 5126, 5137}) {
    SCOPED_TRACE(id);
    const SkinImage* image = FindSkinImage(id);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->frames, 4);
    const auto picture = skin_test::DecodePng(image->png);
    ASSERT_TRUE(picture);
    const int fw = picture->width / 4;
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) {
        int differing = 0;
        for (int y = 0; y < picture->height; ++y) {
          for (int x = 0; x < fw; ++x) {
            differing += picture->at(a * fw + x, y) == picture->at(b * fw + x, y) ? 0 : 1;
          }
        }
        EXPECT_GT(differing, 0) << "frames " << a << " and " << b;
      }
    }
  }
}

TEST(SkinImages, BackgroundsAreOpaqueAndFillsAreKeyFree) {
  // Pictures drawn without colour key (stretched fills) or under everything (backgrounds) must
  // not show the key colour.
  for (const int id :
       {5000, 5009, 5013, 5125, 5159, 5095, 5096, 5108, 5118, 5173, 5068, 5071, 5148, 5149}) {
    SCOPED_TRACE(id);
    const auto picture = skin_test::DecodePng(FindSkinImage(id)->png);
    ASSERT_TRUE(picture);
    for (const auto& p : picture->pixels) {
      ASSERT_FALSE(p == skin_test::kColourKey);
    }
  }
  // A button is transparent around its face.
  const auto stop = skin_test::DecodePng(FindSkinImage(5038)->png);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->at(0, 0), skin_test::kColourKey);
}

}  // namespace
}  // namespace velmora::skin_images
