/*
 * Checks when windows are painted and what ends up in the picture the headless backend composes.
 * Windows are invalidated, then painted by the pump or by a direct update, and judged by recorded
 * messages or by single pixels. The last test also sends the picture through a PNG file.
 */
#include <gtest/gtest.h>

#include "platform/gfx/png.h"
#include "platform/gfx/text.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

constexpr Color kRed = 0xFFFF0000;
constexpr Color kBlue = 0xFF0000FF;
constexpr Color kGrey = 0xFF808080;

// Paints a 10 by 10 square in its top left corner and leaves the rest alone, so that pixels
// outside the square show what lies beneath.
class PaintingWindow : public RecordingWindow {
 public:
  explicit PaintingWindow(Color color) : color_(color) {
    // The handler keeps a pointer to this object, so the object must stay where it was
    // constructed.
    handler = [this](uint32_t m, WParam, LParam) -> std::optional<LResult> {
      if (m != WM_PAINT)
        return std::nullopt;
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas())
        c->FillRect({0, 0, 10, 10}, color_);
      return 0;
    };
  }

 private:
  Color color_;
};

class PaintTest : public ::testing::Test {
 protected:
  HeadlessUi ui;
};

TEST_F(PaintTest, InvalidatedWindowsPaintWhenIdleEraseFirstAndChildrenAfterParents) {
  PaintingWindow top(kRed);
  auto params = TopLevel({0, 0, 40, 30});
  params.background = kGrey;
  ASSERT_TRUE(top.Create(params));
  PaintingWindow child(kBlue);
  ASSERT_TRUE(child.Create(Child(top.hwnd(), {20, 10, 40, 30})));
  ui.Pump();
  // The erase is sent from inside the paint, before anything is drawn.
  EXPECT_EQ(top.Numbers({WM_ERASEBKGND, WM_PAINT}),
            (std::vector<uint32_t>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_EQ(child.Of({WM_PAINT}).size(), 1u);
  const Surface shot = ui.backend().Snapshot(top.hwnd());
  EXPECT_EQ(shot.Pixel(5, 5), kRed);
  EXPECT_EQ(shot.Pixel(15, 15), kGrey);
  EXPECT_EQ(shot.Pixel(25, 15), kBlue);  // the child painted over its parent
  // Inside the child, which covers (20, 10) to (40, 30), but outside its square, which ends at
  // (30, 20). The parent's erased background shows through.
  EXPECT_EQ(shot.Pixel(35, 25), kGrey);

  // Nothing invalid: nothing painted. Hidden: not painted until shown.
  top.Clear();
  ui.Pump();
  EXPECT_TRUE(top.Of({WM_PAINT}).empty());
  ShowWindow(top.hwnd(), SW_HIDE);
  // The invalid area is remembered while the window is hidden, and showing it again brings the
  // paint.
  InvalidateRect(top.hwnd());
  ui.Pump();
  EXPECT_TRUE(top.Of({WM_PAINT}).empty());
  ShowWindow(top.hwnd(), SW_SHOW);
  ui.Pump();
  EXPECT_EQ(top.Of({WM_PAINT}).size(), 1u);
}

TEST_F(PaintTest, UpdateWindowPaintsNowAndAnUnhandledPaintIsNotRepeated) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 20, 20})));
  UpdateWindow(w.hwnd());
  EXPECT_EQ(w.Of({WM_PAINT}).size(), 1u);
  InvalidateRect(w.hwnd());
  RedrawWindow(w.hwnd(), nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The invalidation and the redraw request merge into a single paint, made before RedrawWindow
  // returns.
  EXPECT_EQ(w.Of({WM_PAINT}).size(), 2u);
  // A handler that ignores WM_PAINT does not get it forever.
  w.handler = [](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == WM_PAINT)
      return 0;
    return std::nullopt;
  };
  InvalidateRect(w.hwnd());
  ui.Pump();
  // The second pump would reveal a paint that was still pending; the total rises by just one.
  ui.Pump();
  EXPECT_EQ(w.Of({WM_PAINT}).size(), 3u);
}

TEST_F(PaintTest, ComposedWindowSnapshotIsWrittenAsPng) {
  RecordingWindow w;
  auto params = TopLevel({0, 0, 120, 40});
  params.background = 0xFF202040;
  ASSERT_TRUE(w.Create(params));
  w.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m != WM_PAINT)
      return std::nullopt;
    PaintScope paint(w.hwnd());
    TextFormat centred;
    centred.horizontal = centred.vertical = TextAlign::kCenter;
    DrawText(*paint.canvas(), "Velmora3", {"Tahoma", 14, true}, 0xFFFFFFFF, {0, 0, 120, 40},
             centred);
    return 0;
  };
  SetWindowRgn(w.hwnd(), Region::RoundRect({0, 0, 120, 40}, 12, 12));
  ui.Pump();
  velmora::testing::TempDir dir;
  const std::string path = (dir.path() / "window.png").string();
  ASSERT_TRUE(ui.backend().SavePng(w.hwnd(), path));
  // Reading the file back checks what was written to disk, not the picture in memory.
  auto read = ReadPngFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), (Size{120, 40}));
  EXPECT_EQ(read->Pixel(0, 0), 0u);            // cut off by the round shape
  EXPECT_EQ(read->Pixel(60, 2), 0xFF202040u);  // background
  int light = 0;
  // Scans 60 pixels of the middle row. The background's red is 0x20, far below 128, so only pixels
  // of the white text count. The low limit of more than 3 leaves room for differences between
  // fonts.
  for (int x = 30; x < 90; ++x)
    light += RedOf(read->Pixel(x, 20)) > 128;
  EXPECT_GT(light, 3);  // the text is there
}

}  // namespace
}  // namespace velmora::platform::testing
