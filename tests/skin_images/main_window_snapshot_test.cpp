// Renders the main window from layout tables A and B with the real skin pictures, in its three
// looks, into artefacts/main-window.png for review, and every picture into
// artefacts/skin-images.png. A small compositor stands in for the window system here; captions
// are not drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "dialogs/layout/layout_tables.h"
#include "png_pixels.h"
#include "resources/skin-images/skin_images.h"

namespace {

using skin_test::Picture;
using skin_test::Rgb;
using velmora::skin_images::FindSkinImage;

constexpr Rgb kPage{236, 239, 243};

enum class Look { kSearching, kPresentation, kVideo };

struct Element {
  SkinLayoutRecord record;
  bool visible;
  int frame;
};

Picture Decoded(int id) {
  const auto* image = FindSkinImage(id);
  EXPECT_NE(image, nullptr) << id;
  if (image == nullptr)
    return Picture(1, 1, kPage);
  auto picture = skin_test::DecodePng(image->png);
  EXPECT_TRUE(picture) << id;
  return picture ? *picture : Picture(1, 1, kPage);
}

// What the panels and status looks of the main window show, reduced to the review's needs.
void ApplyLook(std::vector<Element>& elements, bool large, Look look) {
  const std::set<int> presentation = {10034, 10035, 10036, 10037, 10038, 10039, 10040, 10153,
                                      10282, 10030, 10031, 10033, 10219, 10220, 10221, 10222};
  const std::set<int> video = {10042, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10051,
                               10052, 10154, 10029, 10032, 10033, 10219, 10220, 10221, 10222};
  const std::map<int, std::pair<int, int>> video_pictures = {
      {10001, {5013, 5159}}, {10008, {5065, 5164}}, {10009, {5043, 5161}},
      {10010, {5044, 5160}}, {10011, {5042, 5163}}, {10219, {5063, 5177}},
      {10220, {5063, 5177}}, {10221, {5063, 5177}}, {10222, {5063, 5177}}};
  const int code[] = {1, 2, 3, 4};
  for (auto& e : elements) {
    const int id = e.record.m_nCtrlID;
    switch (look) {
      case Look::kSearching:
        if (id == 10004) {
          e.visible = true;
          e.frame = 2;
        }
        break;
      case Look::kPresentation:
        e.visible = presentation.contains(id) || e.record.m_bVisible;
        if (id == 10006)
          e.visible = false;
        if (id == 10034)
          e.frame = 3;  // full-screen play runs
        if (id == 10033)
          e.frame = 1;
        break;
      case Look::kVideo:
        e.visible = video.contains(id) || e.record.m_bVisible;
        if (id == 10006)
          e.visible = false;
        if (large && id == 10033)
          e.visible = false;
        if (large && id == 2065) {
          e.visible = true;
          e.frame = 2;
        }
        if (id == 10033)
          e.frame = 2;
        if (const auto swap = video_pictures.find(id); swap != video_pictures.end()) {
          e.record.m_nBitmapID = large ? swap->second.second : swap->second.first;
        }
        break;
    }
    if (id >= 10219 && id <= 10222)
      e.frame = code[id - 10219];
  }
}

Picture RenderMainWindow(bool large, Look look) {
  const SkinLayoutTable table = MainWindowLayoutTable(large);
  std::vector<Element> elements;
  for (const auto& r : table) {
    if (r.IsEnd())
      break;
    elements.push_back({r, r.m_bVisible != 0, 0});
  }
  ApplyLook(elements, large, look);
  const int w = large ? 640 : 320, h = large ? 172 : 86;
  Picture window(w, h, Rgb{0, 0, 0});
  const int volume = large ? 60 : 30, position = large ? 170 : 85;
  // The split buttons are drawn after the rest, and the full-screen button over them.
  const auto pass_of = [](int id) {
    return id == 10034 ? 2 : (id >= 10035 && id <= 10038) ? 1 : 0;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& e : elements) {
      const auto& r = e.record;
      if (!e.visible || r.m_nBitmapID == 0 || pass_of(r.m_nCtrlID) != pass)
        continue;
      const Picture picture = Decoded(r.m_nBitmapID);
      if (r.m_szName == "VOLUME_FULL_IMAGE") {
        skin_test::DrawStretched(window, picture, r.m_nX, r.m_nY, volume + 3, 10);
      } else if (r.m_szName == "TIMERBAR_FULL_IMAGE") {
        skin_test::DrawStretched(window, picture, r.m_nX, r.m_nY, position + 3, 10);
      } else {
        const int x = r.m_nX + (r.m_szName == "VIDEOITEM_VOLUME_BALL"  ? volume
                                : r.m_szName == "VIDEOITEM_TIMER_BALL" ? position
                                                                       : 0);
        skin_test::DrawFrameKeyed(window, picture, r.m_nFrameCount, e.frame, x, r.m_nY);
      }
    }
  }
  // The window's rounded region.
  const float radius = large ? 18.0f : 9.0f;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float dx = std::max({radius - x - 0.5f, x + 0.5f - (w - radius), 0.0f});
      const float dy = std::max({radius - y - 0.5f, y + 0.5f - (h - radius), 0.0f});
      if (dx * dx + dy * dy > radius * radius)
        window.at(x, y) = kPage;
    }
  }
  return window;
}

TEST(MainWindowSnapshot, TablesAAndBRenderIntoAReviewPicture) {
  const Look looks[] = {Look::kSearching, Look::kPresentation, Look::kVideo};
  constexpr int kGap = 12;
  Picture sheet(640 + 2 * kGap, 6 * (172 + kGap) + kGap, kPage);
  int y = kGap;
  for (const bool large : {false, true}) {
    for (const Look look : looks) {
      const Picture window = RenderMainWindow(large, look);
      if (large) {
        skin_test::DrawEnlarged(sheet, window, 1, kGap, y);
      } else {
        skin_test::DrawEnlarged(sheet, window, 2, kGap, y);  // shown at the large size
      }
      y += 172 + kGap;
    }
  }
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  EXPECT_TRUE(skin_test::WritePng(sheet, VELMORA_ARTEFACT_DIR "/main-window.png"));
}

TEST(MainWindowSnapshot, EveryPictureOnOneSheet) {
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
