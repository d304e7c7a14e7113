// Builds the main window from layout tables A and B with the real skin elements, pictures and
// text layer, in its four looks, and writes artefacts/main-window.png for review (not a golden
// picture: only that every element found its picture and the window shows is checked).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "dialogs/layout/layout_tables.h"
#include "i18n/string_table.h"
#include "i18n/translation.h"
#include "platform/gfx/png.h"
#include "platform/gfx/region.h"
#include "skin/CQZButton.h"
#include "skin/CQZImage.h"
#include "skin/CQZText.h"
#include "skin/SkinDrawing.h"
#include "tests/skin/skin_test_dialog.h"
#include "tests/ui/ui_test_support.h"

using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
namespace skin_element_class = velmora::dialogs::skin_element_class;

namespace {

namespace vp = velmora::platform;
using velmora::i18n::LoadTranslatedString;
using velmora::i18n::TranslateText;

// The four states that ApplyLook can set up. The test treats the first two as not connected, which
// gives the compact window even for the large interface.
enum class Look { kDisconnected, kSearching, kPresentation, kVideo };

constexpr vp::Color kPage = 0xFFECEFF3;

// The main window as its initialisers build it, standing on the test dialog.
class MainWindowPreview {
 public:
  MainWindowPreview(bool large, vp::Point origin) : large_(large) {
    const int w = large ? 640 : 320, h = large ? 172 : 86;
    EXPECT_TRUE(dialog_.CreateAt(vp::Rect::FromXywh(origin.x, origin.y, w, h)));
    dialog_.large_ui = large;
    vp::SetWindowRgn(dialog_.hwnd(), large ? vp::Region::RoundRect({0, 0, 640, 172}, 36, 36)
                                           : vp::Region::RoundRect({0, 0, 320, 87}, 18, 18));
    background_.LoadFromResource(5000);
    // The table ends with a marker record. Records and elements are pushed together, so index i
    // means the same control in both vectors, and Render, ApplyLook and ApplyCompactLayout all
    // depend on that.
    for (const SkinLayoutRecord& r : MainWindowLayoutTable(large)) {
      if (r.IsEnd())
        break;
      records_.push_back(r);
      elements_.push_back(Create(r));
    }
  }

  // Shows one look, then draws as the window's redraw does: every element in list order, the
  // five play buttons last with the full-screen button on top, and the sliders at a value.
  void Render(Look look) {
    // Must come before the drawing, since it decides visibility, pictures, frames and captions. It
    // can also raise the count of missing pictures, so that count is complete only after Render.
    ApplyLook(look);
    vp::Canvas canvas(*dialog_.BackBuffer());
    // An opaque black base keeps pixels that the background picture does not cover from staying
    // transparent or showing an earlier drawing.
    canvas.FillRect(dialog_.BackBuffer()->bounds(), 0xFF000000);
    DrawImageFrame(background_.Image(), canvas, 0, 0, 1);
    const int volume = large_ ? 60 : 30, position = large_ ? 170 : 85;
    std::vector<CQZButton*> play_buttons;
    for (size_t i = 0; i < elements_.size(); ++i) {
      CQZin* e = elements_[i].get();
      const SkinLayoutRecord& r = records_[i];
      // Play buttons are held back for the sorted pass below. The cast is unchecked, so the tables
      // must give these ids the button class.
      if (r.m_nCtrlID >= 10034 && r.m_nCtrlID <= 10038) {
        play_buttons.push_back(static_cast<CQZButton*>(e));
        continue;
      }
      // The filled part of a slider is stretched to its value plus 3 pixels, so a compact volume
      // of 30 gives a bar 33 wide and a large position of 170 gives one of 173. It is drawn here
      // and skips the ordinary Draw.
      if (r.m_szName == "VOLUME_FULL_IMAGE" || r.m_szName == "TIMERBAR_FULL_IMAGE") {
        if (e->m_bVisible == 1) {
          const int width = (r.m_szName == "VOLUME_FULL_IMAGE" ? volume : position) + 3;
          CQZImageDrawing::DrawStretched(canvas, e->Image(), r.m_nX, r.m_nY, width, 10);
        }
        continue;
      }
      // The ball is offset from the x in its record, not from where it stands now, so rendering
      // twice does not push it further along.
      if (r.m_szName == "VIDEOITEM_VOLUME_BALL" || r.m_szName == "VIDEOITEM_TIMER_BALL") {
        const int x = r.m_nX + (r.m_szName == "VIDEOITEM_VOLUME_BALL" ? volume : position);
        vp::MoveWindow(e->hwnd(), vp::Rect::FromXywh(x, r.m_nY, r.m_nWidth, r.m_nHeight), false);
      }
      e->Draw();
    }
    // Sorts by descending id: 10038 is drawn first and 10034 last, which leaves 10034 on top where
    // the buttons overlap.
    std::stable_sort(play_buttons.begin(), play_buttons.end(),
                     [](CQZButton* a, CQZButton* b) { return a->m_nCtrlID > b->m_nCtrlID; });
    for (CQZButton* b : play_buttons)
      b->Draw();
    // The drawing so far is in the back buffer only. Invalidating makes the dialog copy it to the
    // window on WM_PAINT, once messages are pumped.
    vp::InvalidateRect(dialog_.hwnd(), nullptr, true);
  }

  // What the window shows while not connected in the large interface (and after losing a
  // connection): the compact window with table A's pictures and places for the title, mode and
  // play elements.
  void ApplyCompactLayout() {
    // Only the window shrinks. The back buffer keeps the size it got in CreateAt, so the window
    // then shows its top-left 320 x 87 part.
    vp::MoveWindow(dialog_.hwnd(), vp::Rect::FromXywh(20, 20, 320, 87), true);
    vp::SetWindowRgn(dialog_.hwnd(), vp::Region::RoundRect({0, 0, 320, 87}, 18, 18));
    const std::set<int> changed = {10001, 10008, 10009, 10010, 10011, 10029, 10030, 10031, 10032,
                                   10034, 10035, 10036, 10037, 10038, 10039, 10040, 10282};
    for (const SkinLayoutRecord& a : MainWindowLayoutTable(false)) {
      if (!changed.contains(a.m_nCtrlID))
        continue;
      // The search does not stop at the first match, so every record with this id is replaced.
      for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].m_nCtrlID != a.m_nCtrlID)
          continue;
        // The record is replaced along with the element because Render and ApplyLook read
        // positions and visibility from it; changing the element alone would be undone there.
        // Caption, tooltip and frame count are left as Create set them.
        records_[i] = a;
        CQZin* e = elements_[i].get();
        SetPicture(e, a.m_nBitmapID);
        e->m_rect = vp::Rect::FromXywh(a.m_nX, a.m_nY, a.m_nWidth, a.m_nHeight);
        // Create only loads a strip for plain pictures and makes no window for them, so for those
        // the new rectangle is all there is to update.
        if (e->hwnd())
          vp::MoveWindow(e->hwnd(), e->m_rect, false);
      }
    }
  }

  vp::Hwnd hwnd() const { return dialog_.hwnd(); }
  int missing_pictures() const { return missing_pictures_; }

 private:
  // Builds one element from its table record: picks the type, fills in the fields, then creates
  // the window or loads the picture. A class that is neither button nor text becomes a plain
  // picture.
  std::unique_ptr<CQZin> Create(const SkinLayoutRecord& r) {
    std::unique_ptr<CQZin> element;
    if (r.m_szClass == skin_element_class::kButton) {
      element = std::make_unique<CQZButton>();
    } else if (r.m_szClass == skin_element_class::kText) {
      auto text = std::make_unique<CQZText>();
      text->m_nTextSize = 12;
      text->m_crText = {255, 255, 255};
      text->m_nFormat = SKIN_TEXT_CENTER | SKIN_TEXT_BOTTOM;
      text->m_strTextFont = "Microsoft Sans Serif";
      element = std::move(text);
    } else {
      element = std::make_unique<CQZImage>();
    }
    element->m_nCtrlID = r.m_nCtrlID;
    element->m_strName = r.m_szName;
    element->m_bVisible = static_cast<uint8_t>(r.m_bVisible);
    element->m_bRoot = 1;
    element->m_strFontName = "Microsoft Sans Serif";
    element->m_nFontSize = 12;
    element->SetOwner(&dialog_, skin_owner_class::kMainDlg);
    element->m_rect = vp::Rect::FromXywh(r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
    element->m_strCaption = TranslateText(r.m_szCaption);
    if (r.m_nTooltipID != 0)
      element->m_strTooltip = LoadTranslatedString(r.m_nTooltipID);
    element->m_nBitmapID = r.m_nBitmapID;
    element->m_nFrameCount = r.m_nFrameCount;
    if (r.m_szClass == skin_element_class::kButton) {
      element->CreateWithBitmap(r.m_nBitmapID);
    } else if (r.m_szClass == skin_element_class::kText) {
      element->CreateElementWindow();
    } else {
      element->LoadFromResource(r.m_nBitmapID);
    }
    // A bitmap id of 0 means the record asks for no picture, so only a non-zero id that yields no
    // image is counted as missing.
    if (r.m_nBitmapID != 0 && element->Image() == nullptr)
      ++missing_pictures_;
    return element;
  }

  // Swaps the picture of an existing element. A result of 0 from the load counts as a missing
  // picture, just as in Create, so the test notices ids used only by a look or by the compact
  // layout.
  void SetPicture(CQZin* e, int bitmap_id) {
    e->m_nBitmapID = bitmap_id;
    if (e->LoadFromResource(bitmap_id) == 0)
      ++missing_pictures_;
  }

  // What the panels and connection phases of the main window set, reduced to the review's needs.
  void ApplyLook(Look look) {
    const std::set<int> presentation = {10034, 10035, 10036, 10037, 10038, 10039, 10040, 10153,
                                        10282, 10030, 10031, 10033, 10219, 10220, 10221, 10222};
    const std::set<int> video = {10042, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10051,
                                 10052, 10154, 10029, 10032, 10033, 10219, 10220, 10221, 10222};
    // For each control, the first number is the picture for the compact interface and the second
    // the one for the large interface.
    const std::map<int, std::pair<int, int>> video_pictures = {
        {10001, {5013, 5159}}, {10008, {5065, 5164}}, {10009, {5043, 5161}},
        {10010, {5044, 5160}}, {10011, {5042, 5163}}, {10219, {5063, 5177}},
        {10220, {5063, 5177}}, {10221, {5063, 5177}}, {10222, {5063, 5177}}};
    for (size_t i = 0; i < elements_.size(); ++i) {
      CQZin* e = elements_[i].get();
      const SkinLayoutRecord& r = records_[i];
      const int id = r.m_nCtrlID;
      // Visibility restarts from the table on each call, but pictures, frames, captions and button
      // states set by an earlier look are not reset. The test therefore builds a new preview for
      // each look.
      e->m_bVisible = static_cast<uint8_t>(r.m_bVisible);
      // Each cast gives null for an element of another type. The branches below use the result
      // without checking, so the ids they name must have the matching class in the tables.
      auto* picture = dynamic_cast<CQZImage*>(e);
      auto* button = dynamic_cast<CQZButton*>(e);
      switch (look) {
        case Look::kDisconnected:
          if (id == 10007 || id == 10013)
            e->m_bVisible = 1;
          if (id == 10013)
            SetPicture(e, 5075);
          if (id == 10006)
            e->m_bVisible = 0;
          break;
        case Look::kSearching:
          if (id == 10004) {
            e->m_bVisible = 1;
            picture->m_nFrame = 2;
          }
          if (id == 10006)
            e->m_strCaption = LoadTranslatedString(65223);
          break;
        case Look::kPresentation:
          // The set only adds to what the table already shows. Anything to be hidden has to be
          // switched off explicitly afterwards, as 10006 is.
          e->m_bVisible = presentation.contains(id) || r.m_bVisible;
          if (id == 10006)
            e->m_bVisible = 0;
          if (id == 10034)
            button->m_nState = SKIN_BUTTON_DISABLED_ALT;  // full-screen play runs
          if (id == 10033)
            picture->m_nFrame = 1;
          break;
        case Look::kVideo:
          e->m_bVisible = video.contains(id) || r.m_bVisible;
          if (id == 10006)
            e->m_bVisible = 0;
          // In the large interface 2065 stands in for 10033 and shows the same frame 2. This has
          // to follow the set lookup above, which has just made 10033 visible.
          if (large_ && id == 10033)
            e->m_bVisible = 0;
          if (large_ && id == 2065) {
            e->m_bVisible = 1;
            picture->m_nFrame = 2;
          }
          if (id == 10033)
            picture->m_nFrame = 2;
          if (const auto swap = video_pictures.find(id); swap != video_pictures.end())
            SetPicture(e, large_ ? swap->second.second : swap->second.first);
          break;
      }
      // Runs for every look, even if the digits are hidden: 10219 gets frame 1 and 10222 gets
      // frame 4.
      if (id >= 10219 && id <= 10222)
        picture->m_nFrame = id - 10219 + 1;  // login code 1234
    }
  }

  bool large_;
  skin_test::SkinTestDialog dialog_;
  CQZImageDrawing background_;
  std::vector<SkinLayoutRecord> records_;
  // Declared after dialog_, so the elements are destroyed first, while the owner pointer they hold
  // is still valid.
  std::vector<std::unique_ptr<CQZin>> elements_;
  int missing_pictures_ = 0;
};

TEST(MainWindowSnapshot, TablesAAndBRenderWithTheRealElements) {
  velmora::platform::testing::HeadlessUi ui;
  const Look looks[] = {Look::kDisconnected, Look::kSearching, Look::kPresentation, Look::kVideo};
  constexpr int kGap = 12;
  // Eight rows of 172 pixels with a gap of 12 around each make the sheet 664 wide and 8 * 184 + 12
  // = 1484 high.
  vp::Surface sheet(640 + 2 * kGap, 8 * (172 + kGap) + kGap, kPage);
  vp::Canvas canvas(sheet);
  int y = kGap;
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "table B" : "table A");
    for (const Look look : looks) {
      MainWindowPreview window(large, {20, 20});
      const bool connected = look == Look::kPresentation || look == Look::kVideo;
      // Starts from table B and then switches to the compact layout, so this path also covers the
      // change from large to compact and not just a window built small.
      if (large && !connected)
        window.ApplyCompactLayout();
      window.Render(look);
      // The snapshot reads what the window shows, so the pending paint must be handled first.
      ui.Pump();
      EXPECT_EQ(window.missing_pictures(), 0);
      const vp::Surface shown = ui.backend().Snapshot(window.hwnd());
      const bool shown_large = large && connected;
      ASSERT_EQ(shown.width(), shown_large ? 640 : 320);
      // Inside the rounded shape every pixel is opaque (the window is fully covered).
      EXPECT_EQ(vp::AlphaOf(shown.Pixel(shown.width() / 2, shown.height() / 2)), 0xFF);
      // The compact window is shown at the large size, so both can be compared.
      const int scale = shown_large ? 1 : 2;
      // A window shrunk by ApplyCompactLayout is 87 high and becomes 174 when doubled, which takes
      // 2 pixels of the 12-pixel gap below and does not reach the next row.
      canvas.DrawImage(shown, shown.bounds(),
                       vp::Rect::FromXywh(kGap, y, shown.width() * scale, shown.height() * scale));
      y += 172 + kGap;
    }
  }
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  EXPECT_TRUE(vp::WritePngFile(sheet, VELMORA_ARTEFACT_DIR "/main-window.png"));
}

}  // namespace
