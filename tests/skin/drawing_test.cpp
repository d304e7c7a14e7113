// Frame drawing, the picture holder and text placement, checked pixel by pixel.
#include <gtest/gtest.h>

#include "resources/skin-images/skin_images.h"
#include "skin/CQZImageDrawing.h"
#include "skin/CQZText.h"
#include "skin/SkinDrawing.h"
#include "tests/skin/skin_test_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace {

namespace vp = velmora::platform;

constexpr vp::Color kBackground = 0xFF102030;

// A strip whose every column has its own colour, so the source column of each drawn pixel can
// be read back.
vp::Surface ColumnStrip(int width, int height) {
  vp::Surface strip(width, height);
  for (int y = 0; y < height; ++y) {
    // Red is 10 plus the column, which stays within a byte up to column 245. The strips used here
    // are at most 12 wide.
    for (int x = 0; x < width; ++x)
      strip.SetPixel(x, y, vp::Argb(0xFF, static_cast<uint8_t>(10 + x), 0x40, 0x80));
  }
  return strip;
}

// Undoes the colouring of ColumnStrip: red 17 means column 7. The result has a meaning just for
// pixels that came from such a strip.
int SourceColumnOf(vp::Color c) {
  return vp::RedOf(c) - 10;
}

TEST(FrameDrawing, SourceRectangleFollowsTheStripRule) {
  struct Case {
    const char* name;
    int width, frames, frame;
    bool through_holder;  // CQZImageDrawing::DrawFrameKeyed instead of the primitive
    int expect_status;
    int expect_source_x, expect_width;  // width 0: nothing drawn
  };
  // Start and width are both rounded down, but separately. Ten columns in four frames give a width
  // of 10 / 4 = 2, while frame 3 starts at 3 * 10 / 4 = 7 and not at 3 * 2 = 6. A frame number out
  // of range is an error for the primitive, whereas the holder draws frame 0 instead.
  const Case cases[] = {
      {"odd width, last frame", 10, 4, 3, false, kSkinDrawOk, 7, 2},
      {"odd width, second of two", 9, 2, 1, false, kSkinDrawOk, 4, 4},
      {"frame count 0 is one frame", 8, 0, 0, false, kSkinDrawOk, 0, 8},
      {"frame past the strip draws nothing", 12, 3, 3, false, kSkinDrawInvalidParameter, 0, 0},
      {"holder: frame past the strip is frame 0", 12, 3, 3, true, kSkinDrawOk, 0, 4},
      {"holder: frame equal to the count is frame 0", 12, 4, 4, true, kSkinDrawOk, 0, 3},
      {"holder: negative frame is frame 0", 12, 3, -1, true, kSkinDrawOk, 0, 4},
      {"holder: frame count 0, frame 2", 6, 0, 2, true, kSkinDrawOk, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vp::Surface strip = ColumnStrip(c.width, 3);
    // The target is larger than any drawn frame on all sides, so spilling over an edge is noticed.
    // The strip is 3 high and drawn at (5, 3), which fills rows 3 to 5.
    vp::Surface target(30, 9, kBackground);
    vp::Canvas canvas(target);
    const int status =
        c.through_holder
            ? CQZImageDrawing::DrawFrameKeyed(c.frames, c.frame, canvas, &strip, kSkinColorKey, 5,
                                              3)
            : DrawImageFrameKeyed(&strip, canvas, 5, 3, c.frames, c.frame, kSkinColorKey);
    EXPECT_EQ(status, c.expect_status);
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) {
        // An expected width of 0 makes this false everywhere, so the same loop checks that nothing
        // was drawn.
        const bool inside = x >= 5 && x < 5 + c.expect_width && y >= 3 && y < 6;
        const vp::Color got = target.Pixel(x, y);
        if (inside) {
          ASSERT_EQ(SourceColumnOf(got), c.expect_source_x + (x - 5)) << x << "," << y;
        } else {
          ASSERT_EQ(got, kBackground) << "outside at " << x << "," << y;
        }
      }
    }
  }
}

TEST(FrameDrawing, KeyedPixelsKeepTheBackgroundOnlyWithTheKey) {
  vp::Surface strip(4, 2, 0xFF00FF00);
  strip.SetPixel(1, 0, kSkinColorKey);
  strip.SetPixel(2, 1, 0x80FF00FF);  // magenta that is not opaque is not the key
  vp::Surface keyed(4, 2, kBackground);
  vp::Surface plain(4, 2, kBackground);
  vp::Canvas keyed_canvas(keyed);
  vp::Canvas plain_canvas(plain);
  // The same strip is drawn once with the key and once without. With it, the opaque magenta pixel
  // leaves the background showing; without it, the magenta itself is copied.
  ASSERT_EQ(DrawImageFrameKeyed(&strip, keyed_canvas, 0, 0, 1, 0, kSkinColorKey), kSkinDrawOk);
  ASSERT_EQ(DrawImageFrame(&strip, plain_canvas, 0, 0, 1), kSkinDrawOk);
  EXPECT_EQ(keyed.Pixel(1, 0), kBackground);
  EXPECT_EQ(keyed.Pixel(0, 0), 0xFF00FF00u);
  // This pixel is half transparent, so it mixes with the background. The test just asks that it
  // changed, without fixing the exact mix.
  EXPECT_NE(keyed.Pixel(2, 1), kBackground);
  EXPECT_EQ(plain.Pixel(1, 0), kSkinColorKey);
}

TEST(FrameDrawing, NoPictureIsAGenericErrorAndDrawsNothing) {
  vp::Surface target(4, 4, kBackground);
  vp::Canvas canvas(target);
  // A missing picture has its own status, distinct from the invalid parameter reported for a frame
  // past the strip. The primitives and the holder agree on it.
  EXPECT_EQ(DrawImageFrameKeyed(nullptr, canvas, 0, 0, 1, 0, kSkinColorKey), kSkinDrawGenericError);
  EXPECT_EQ(DrawImageFrame(nullptr, canvas, 0, 0, 1), kSkinDrawGenericError);
  EXPECT_EQ(DrawImageStretched(nullptr, canvas, 0, 0, 4, 4), kSkinDrawGenericError);
  EXPECT_EQ(CQZImageDrawing::DrawStretched(canvas, nullptr, 0, 0, 4, 4), kSkinDrawGenericError);
  EXPECT_EQ(target.Pixel(0, 0), kBackground);
}

TEST(FrameDrawing, StretchedFillsExactlyItsRectangle) {
  vp::Surface picture(2, 2, 0xFF336699);
  vp::Surface target(10, 10, kBackground);
  vp::Canvas canvas(target);
  // A 5 by 4 rectangle at (2, 3) covers columns 2 to 6 and rows 3 to 6. Since the picture has one
  // colour, each pixel must be either exactly that colour or untouched background: an edge blended
  // by the scaling would fail.
  ASSERT_EQ(DrawImageStretched(&picture, canvas, 2, 3, 5, 4), kSkinDrawOk);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
      EXPECT_EQ(target.Pixel(x, y), inside ? 0xFF336699u : kBackground) << x << "," << y;
    }
  }
}

TEST(PictureHolder, LoadsSkinPicturesAndReportsMissingOnes) {
  CQZImageDrawing holder;
  const auto* skin = velmora::skin_images::FindSkinImage(5026);
  // The expected size is read from the picture table, so the test needs no fixed numbers for it.
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(holder.LoadFromResource(5026), 1);
  ASSERT_NE(holder.Image(), nullptr);
  EXPECT_EQ(holder.Image()->width(), skin->width);
  EXPECT_EQ(holder.Image()->height(), skin->height);

  // A failed load also drops the picture held before. That is why a good picture is loaded again
  // ahead of the later failures: without it, a null image would prove nothing.
  EXPECT_EQ(holder.LoadFromResource(0), 0);
  EXPECT_EQ(holder.Image(), nullptr);
  // Makes sure that the id is really absent from the table. If a picture were ever added under it,
  // this line would fail and not the checks after it.
  ASSERT_EQ(velmora::skin_images::FindSkinImage(4999), nullptr);
  holder.LoadFromResource(5026);
  EXPECT_EQ(holder.LoadFromResource(4999), 0) << "a missing picture is a failure";
  EXPECT_EQ(holder.Image(), nullptr);

  holder.LoadFromResource(5026);
  EXPECT_EQ(holder.LoadFromFile(""), 0);
  EXPECT_EQ(holder.Image(), nullptr);
  EXPECT_EQ(holder.LoadFromFile("/nonexistent/picture.png"), 0);
  EXPECT_EQ(holder.Image(), nullptr);
}

// The bounding box of every pixel that differs from the background.
vp::Rect InkBox(const vp::Surface& s, vp::Color background) {
  vp::Rect box;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (s.Pixel(x, y) != background)
        box = box.Union(vp::Rect{x, y, x + 1, y + 1});
    }
  }
  return box;
}

TEST(TextElement, FormatFlagsPlaceTheInk) {
  velmora::platform::testing::HeadlessUi ui;
  skin_test::SkinTestDialog dialog;
  ASSERT_TRUE(dialog.CreateAt({0, 0, 300, 120}));
  const vp::Rect area{20, 10, 260, 110};  // 240 x 100
  CQZText* text = dialog.Add<CQZText>(10006, "TEXT", area, 0, 1, true, false);
  text->m_strCaption = "Wig";
  text->m_strTextFont = "Microsoft Sans Serif";
  text->m_nTextSize = 12;
  text->m_crText = {255, 255, 255};
  struct Case {
    int flags;
    // Where the ink must lie, as parts of the rectangle: 0 near, 1 centre, 2 far.
    int horizontal, vertical;
  };
  // The low two bits place the text across and the next two place it down. When both bits of a
  // pair are set the far side wins: 0x03 acts like 0x02, and 0x0C like 0x08.
  const Case cases[] = {
      {0x00, 0, 0}, {0x01, 1, 0}, {0x02, 2, 0}, {0x03, 2, 0}, {0x04, 0, 1},
      {0x08, 0, 2}, {0x0C, 0, 2}, {0x09, 1, 2}, {0x0A, 2, 2}, {0x05, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    dialog.ClearBackBuffer();
    text->m_nFormat = c.flags;
    text->Draw();
    const vp::Rect ink = InkBox(dialog.back_buffer(), skin_test::SkinTestDialog::kBackground);
    // An empty box has no useful centre, so the test stops here if the text was not drawn.
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_EQ(ink.Intersect(area), ink) << "ink outside the rectangle";
    // The centre of the ink is taken relative to the rectangle and divided by a third of its size.
    // With 240 by 100 the thirds are 80 and 33, so a centre at (120, 50) gives 1 and 1, the middle
    // in both directions.
    const int cx = (ink.left + ink.right) / 2 - area.left;
    const int cy = (ink.top + ink.bottom) / 2 - area.top;
    const int third_w = area.Width() / 3, third_h = area.Height() / 3;
    EXPECT_EQ(cx / third_w, c.horizontal) << "ink centre x " << cx;
    EXPECT_EQ(cy / third_h, c.vertical) << "ink centre y " << cy;
  }
  // Hidden: nothing drawn.
  dialog.ClearBackBuffer();
  text->m_bVisible = 0;
  text->Draw();
  EXPECT_TRUE(InkBox(dialog.back_buffer(), skin_test::SkinTestDialog::kBackground).IsEmpty());
}

}  // namespace
