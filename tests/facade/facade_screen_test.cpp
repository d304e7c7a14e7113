// End to end: the facade logs in to the test receiver and projects the screen of a private Xvfb
// display; the picture arrives on the receiver's canvas full screen and in each quarter.
#include <thread>

#include "tests/facade/facade_fixture.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

// Xlib last: its None, Bool and Status macros clash with names above.
#include <X11/Xlib.h>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// The screen is exactly twice the receiver in both directions, so the ratio is the same and the
// picture fills the canvas or a quarter without borders.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kReceiverWidth = 960;
constexpr int kReceiverHeight = 540;

struct Rgb {
  int r, g, b;
};

// The screen shows four coloured quadrants.
constexpr Rgb kQuadrants[4] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 220}, {240, 240, 240}};

// A coding_setting of 0 leaves the choice to the facade, and the test then expects LZO. tolerance
// is the largest difference allowed per colour channel.
struct Case {
  const char* name;
  PlayPosition position;
  int coding_setting;
  std::vector<uint8_t> codings;
  int tolerance;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ScreenProjection : public FacadeTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    if (SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    // A null name makes Xlib use the display named in the DISPLAY environment variable.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    const Window root = DefaultRootWindow(display_);
    GC gc = XCreateGC(display_, root, 0, nullptr);
    const int half_w = kScreenWidth / 2, half_h = kScreenHeight / 2;
    // i % 2 is the column and i / 2 the row: i = 2 gives the rectangle at (0, 540), the lower
    // left.
    for (int i = 0; i < 4; ++i) {
      const Rgb c = kQuadrants[i];
      // The pixel value is packed as red, green, blue from the top: {220, 30, 30} becomes
      // 0xDC1E1E.
      XSetForeground(display_, gc, static_cast<unsigned long>(c.r << 16 | c.g << 8 | c.b));
      XFillRectangle(display_, root, gc, (i % 2) * half_w, (i / 2) * half_h, half_w, half_h);
    }
    XFreeGC(display_, gc);
    // Waits until the server has drawn everything. Without it the first captured frame could still
    // show the bare root window.
    XSync(display_, False);
  }
  void TearDown() override {
    // Ends the projection before the display closes. display_ stays null when the test was
    // skipped.
    facade.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  // Whether the canvas area at (x, y) of size w x h shows the four quadrants.
  static bool ShowsQuadrants(const receiver::Canvas& canvas, int x, int y, int w, int h,
                             int tolerance) {
    // Looks at the centre of each quadrant, away from the edges where scaling and lossy coding mix
    // colours. On the full 960 x 540 canvas, i = 3 reads the pixel at (720, 405).
    for (int i = 0; i < 4; ++i) {
      const receiver::Bgrx p =
          canvas.Pixel(x + (i % 2) * w / 2 + w / 4, y + (i / 2) * h / 2 + h / 4);
      const Rgb want = kQuadrants[i];
      if (std::abs(p.r - want.r) > tolerance || std::abs(p.g - want.g) > tolerance ||
          std::abs(p.b - want.b) > tolerance)
        return false;
    }
    return true;
  }

  Display* display_ = nullptr;
};

TEST_P(ScreenProjection, TheScreenArrivesWhereTheReceiverShowsIt) {
  const Case& c = GetParam();
  ReceiverConfig config = SmallReceiver();
  config.width = kReceiverWidth;
  config.height = kReceiverHeight;
  config.codings = c.codings;
  StartReceiver(config);
  MakeFacade();
  facade->SetImageCoding(c.coding_setting);
  ASSERT_EQ(Login(), 0) << facade->GetErrorText();
  ASSERT_EQ(facade->StartPlayImage(c.position), 0) << facade->GetErrorText();
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);
  EXPECT_EQ(facade->GetImageCodingInUse(), c.coding_setting ? c.coding_setting : IMAGE_CODING_LZO);

  int x = 0, y = 0, w = kReceiverWidth, h = kReceiverHeight;
  // Relies on the order of the position values: the quarters come before PLAY_POSITION_FULL, and
  // the lower two start at PLAY_POSITION_BOTTOM_LEFT. Bottom right gives x = 480 and y = 270.
  if (c.position < PLAY_POSITION_FULL) {
    w /= 2;
    h /= 2;
    x = (c.position == PLAY_POSITION_TOP_RIGHT || c.position == PLAY_POSITION_BOTTOM_RIGHT) * w;
    y = (c.position >= PLAY_POSITION_BOTTOM_LEFT) * h;
  }
  const bool arrived = image->WaitFor(
      [&] { return ShowsQuadrants(image->CanvasCopy(), x, y, w, h, c.tolerance); }, 20s);
  EXPECT_TRUE(arrived) << "blocks: " << image->BlockCount();
  if (c.position < PLAY_POSITION_FULL) {
    // The opposite quarter stays black.
    const receiver::Bgrx outside =
        image->CanvasCopy().Pixel((x + w) % kReceiverWidth + w / 2, (y + h) % kReceiverHeight + 10);
    // The modulo wraps to the diagonal quarter: top left reads (720, 280) and bottom right reads
    // (240, 10).
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);
  }
  EXPECT_TRUE(image->Errors().empty());
  EXPECT_GT(facade->GetSentBytes(), 0.0);
  EXPECT_GT(facade->StopPlayImage(), 0);
}

// The tolerance follows the loss: none for full-screen LZO, 8 for the quarters, 24 for JPEG and 40
// for H.264.
INSTANTIATE_TEST_SUITE_P(
    Facade, ScreenProjection,
    ::testing::Values(Case{"FullScreenLzo", PLAY_POSITION_FULL, IMAGE_CODING_LZO, {2}, 0},
                      Case{"TopLeftLzo", PLAY_POSITION_TOP_LEFT, 0, {2}, 8},
                      Case{"TopRightLzo", PLAY_POSITION_TOP_RIGHT, 0, {2}, 8},
                      Case{"BottomLeftLzo", PLAY_POSITION_BOTTOM_LEFT, 0, {2}, 8},
                      Case{"BottomRightLzo", PLAY_POSITION_BOTTOM_RIGHT, 0, {2}, 8},
                      Case{"FullScreenJpeg", PLAY_POSITION_FULL, IMAGE_CODING_JPEG, {2, 4}, 24},
                      Case{"FullScreenH264", PLAY_POSITION_FULL, IMAGE_CODING_H264, {2, 4, 7}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
