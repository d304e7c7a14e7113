// What the consumer sees of the screen: the frame put together from the delivered blocks must equal
// the screen after any drawing (changed areas come from the damage events), the cursor must move
// without leaving a trace in the blocks or in the frame itself, and every output geometry must show
// the source pixels.
#include "tests/capture/grabbr_x11_fixture.h"
// After the fixture, which includes Xlib after GoogleTest.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/capture/frame_geometry.h"

namespace {

using velmora::platform::FrameGeometry;
using velmora::testing::GrabbrX11Test;
using velmora::testing::RecordedBlock;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// The output frame as the consumer rebuilds it by pasting every delivered block; pixels are kept
// as 32-bit values (16-bit ones widened) without the unused top byte.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0xDEAD) {}

  void Paste(const RecordedBlock& b) {
    if (b.block.y1 < 0)
      return;
    const int bytes = BitsOfColorFormat(b.block.outputFormat) / 8;
    const int w = b.block.x2 - b.block.x1 + 1;
    for (int y = b.block.y1; y <= b.block.y2; ++y) {
      for (int x = b.block.x1; x <= b.block.x2; ++x) {
        uint32_t p = 0;
        std::memcpy(&p, &b.pixels[(size_t(y - b.block.y1) * w + (x - b.block.x1)) * bytes], bytes);
        pixels[size_t(y) * width + x] = bytes == 4 ? p & 0xFFFFFF : p;
      }
    }
  }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Pixels of a whole 32-bit frame as a source hands it out (rows of frame_width pixels).
uint32_t FramePixel(const std::vector<uint8_t>& frame, int frame_width, int x, int y) {
  uint32_t p;
  std::memcpy(&p, &frame[(size_t(y) * frame_width + x) * 4], 4);
  return p & 0xFFFFFF;
}

class GrabbrFrameTest : public GrabbrX11Test {
 protected:
  std::vector<uint32_t> Screen() {
    XImage* image =
        XGetImage(display_, root_, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels(size_t(kScreenWidth) * kScreenHeight);
    // 24-bit depth: 32-bit pixels.
    for (int y = 0; y < kScreenHeight; ++y)
      std::memcpy(&pixels[size_t(y) * kScreenWidth],
                  image->data + size_t(y) * image->bytes_per_line, size_t(kScreenWidth) * 4);
    for (auto& p : pixels)
      p &= 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
  }

  void Open(int width, int height, bool cursor, unsigned short bits = 32, int rotation = 0) {
    grabbr_ = std::make_unique<CGrabbr>();
    grabbr_->SetRotation(rotation);
    grabbr_->SetCursorMode(cursor);
    grabbr_->SetMaxFPS(1000);
    grabbr_->SetMaxFrameTime(0);
    grabbr_->SetBitCount(bits);
    grabbr_->Set16BitRGB(true);
    ASSERT_EQ(grabbr_->Open(&velmora::testing::BlockRecorder::Callback, &recorder_, width, height),
              0);
    ASSERT_TRUE(grabbr_->Start());
  }

  // Pastes delivered blocks until the canvas satisfies done (bounded wait).
  bool Settle(Canvas& canvas, const std::function<bool(const Canvas&)>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
      for (const auto& b : recorder_.Take())
        canvas.Paste(b);
      if (done(canvas))
        return true;
      if (std::chrono::steady_clock::now() > limit)
        return false;
      recorder_.WaitFor([](const auto& blocks) { return !blocks.empty(); },
                        std::chrono::milliseconds(100));
    }
  }
  bool SettleToScreen(Canvas& canvas) {
    const std::vector<uint32_t> screen = Screen();
    return Settle(canvas, [&](const Canvas& c) { return c.pixels == screen; });
  }
};

TEST_F(GrabbrFrameTest, BlocksRebuildTheScreenAfterAnyDrawing) {
  struct Step {
    const char* name;
    int max_fps;
    std::function<void()> draw;
  };
  auto fill = [this](int x, int y, int w, int h, unsigned long rgb) {
    XSetForeground(display_, gc_, rgb);
    XFillRectangle(display_, root_, gc_, x, y, unsigned(w), unsigned(h));
  };
  const std::vector<Step> steps = {
      {"one rectangle", 1000, [&] { fill(100, 200, 50, 40, 0x336699); }},
      // The damage the server still holds must have been cleared, or this is never reported.
      {"the same area again", 1000, [&] { fill(100, 200, 50, 40, 0x996633); }},
      {"far apart areas", 1000,
       [&] {
         fill(10, 10, 20, 20, 0xFF0000);
         fill(1800, 1000, 20, 20, 0x00FF00);
       }},
      {"a wide band", 1000, [&] { fill(200, 600, 1500, 30, 0x123456); }},
      {"a line and a scroll", 1000,
       [&] {
         XSetForeground(display_, gc_, 0xFFFFFF);
         XDrawLine(display_, root_, gc_, 0, 0, 1919, 1079);
         XCopyArea(display_, root_, root_, gc_, 0, 100, 1920, 400, 0, 110);
       }},
      // Thousands of small draws between two frames: more changes than are kept one by one.
      {"a flood of small draws", 5,
       [&] {
         for (int i = 0; i < 3000; ++i)
           fill((i * 7919) % 1900, (i * 104729) % 1070, 3, 3, 0x010203 * uint32_t(i % 80));
       }},
  };
  Open(0, 0, false);
  Canvas canvas(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(SettleToScreen(canvas)) << "first frame";
  for (const auto& step : steps) {
    grabbr_->SetMaxFPS(step.max_fps);
    step.draw();
    XSync(display_, False);
    EXPECT_TRUE(SettleToScreen(canvas)) << step.name;
  }
}

TEST_F(GrabbrFrameTest, CursorMovesWithoutLeavingATrace) {
  Fill(0, 0, kScreenWidth, kScreenHeight, 0x808080);
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, 600, 400);
  XSync(display_, False);
  recorder_.KeepFrames();
  Open(0, 0, true);
  Canvas canvas(kScreenWidth, kScreenHeight);
  // Pixels near a point that differ from the screen: the cursor drawn there.
  auto cursor_pixels = [](const std::function<uint32_t(int, int)>& at, int px, int py,
                          uint32_t screen) {
    int differing = 0;
    for (int y = py - 32; y < py + 32; ++y)
      for (int x = px - 32; x < px + 32; ++x)
        differing += at(x, y) != screen;
    return differing;
  };
  auto on_canvas = [&](int x, int y) { return canvas.At(x, y); };
  std::vector<uint8_t> frame;
  auto in_frame = [&](int x, int y) { return FramePixel(frame, kScreenWidth, x, y); };

  ASSERT_TRUE(Settle(canvas, [&](const Canvas& c) {
    return c.At(0, 0) == 0x808080 && cursor_pixels(on_canvas, 600, 400, 0x808080) > 0;
  }));

  // Through the input device, as a real mouse.
  XTestFakeMotionEvent(display_, -1, 1500, 900, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(Settle(canvas, [&](const Canvas&) {
    return cursor_pixels(on_canvas, 600, 400, 0x808080) == 0 &&
           cursor_pixels(on_canvas, 1500, 900, 0x808080) > 0;
  })) << "old place restored, new place drawn";
  frame = recorder_.LastFrame();
  EXPECT_EQ(cursor_pixels(in_frame, 600, 400, 0x808080), 0) << "the frame keeps no old cursor";
  EXPECT_GT(cursor_pixels(in_frame, 1500, 900, 0x808080), 0);

  // A change under the cursor that stays: the cursor stays drawn over the new pixels.
  Fill(1400, 800, 200, 200, 0x0000FF);
  ASSERT_TRUE(Settle(canvas, [&](const Canvas& c) { return c.At(1590, 990) == 0x0000FF; }));
  EXPECT_GT(cursor_pixels(on_canvas, 1500, 900, 0x0000FF), 0);
  frame = recorder_.LastFrame();
  EXPECT_GT(cursor_pixels(in_frame, 1500, 900, 0x0000FF), 0);
  // Beyond the cursor the blocks and the frame hold exactly the screen.
  const std::vector<uint32_t> screen = Screen();
  int wrong_on_canvas = 0, wrong_in_frame = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (std::abs(x - 1500) < 40 && std::abs(y - 900) < 40)
        continue;
      wrong_on_canvas += canvas.At(x, y) != screen[size_t(y) * kScreenWidth + x];
      wrong_in_frame += in_frame(x, y) != screen[size_t(y) * kScreenWidth + x];
    }
  }
  EXPECT_EQ(wrong_on_canvas, 0);
  EXPECT_EQ(wrong_in_frame, 0);
}

TEST_F(GrabbrFrameTest, EveryGeometryShowsTheSourcePixels) {
  struct Case {
    const char* name;
    int width, height, rotation;
    unsigned short bits;
  };
  const Case cases[] = {
      {"same size", 0, 0, 0, 32},          {"scaled", 1280, 720, 0, 32},
      {"quarter turn", 0, 0, 90, 32},      {"half turn: same size, other pixels", 0, 0, 180, 32},
      {"same size, 16 bits", 0, 0, 0, 16},
  };
  // Pure colours, so that 16-bit pixels are exact.
  auto as_565 = [](uint32_t rgb) {
    return ((rgb >> 19 & 0x1F) << 11) | ((rgb >> 10 & 0x3F) << 5) | (rgb >> 3 & 0x1F);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, 0, kScreenWidth, kScreenHeight, 0x000000);
    Fill(100, 100, 300, 200, 0xFF0000);
    Fill(1200, 600, 500, 400, 0x00FF00);
    recorder_.Take();
    Open(c.width, c.height, false, c.bits, c.rotation);
    int row_pixels = 0, rows = 0;
    grabbr_->GetFrameBufSize(row_pixels, rows);
    const FrameGeometry geometry(kScreenWidth, kScreenHeight, c.rotation, c.width, c.height);
    EXPECT_EQ(row_pixels, (geometry.output_width() * c.bits / 8 + 3) / 4 * 4 / (c.bits / 8));
    EXPECT_EQ(rows, geometry.output_height());

    Canvas canvas(geometry.output_width(), geometry.output_height());
    auto expect_screen = [&](const std::vector<uint32_t>& screen) {
      std::vector<uint32_t> expected(canvas.pixels.size());
      for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
          int sx, sy;
          geometry.OutputToSource(x, y, sx, sy);
          const uint32_t p = screen[size_t(sy) * kScreenWidth + sx];
          expected[size_t(y) * canvas.width + x] = c.bits == 16 ? as_565(p) : p;
        }
      }
      return Settle(canvas, [&](const Canvas& now) { return now.pixels == expected; });
    };
    EXPECT_TRUE(expect_screen(Screen())) << "first frame";
    Fill(800, 200, 200, 200, 0x0000FF);
    EXPECT_TRUE(expect_screen(Screen())) << "a change";
    grabbr_->Close();
  }
}

}  // namespace
