// The screen of a private Xvfb display reaches the receiver's canvas through the real capture,
// in every coding and at full screen and each quarter.
#include <gtest/gtest.h>

#include <cstring>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "platform/capture/frame_geometry.h"
#include "tests/codec/test_images.h"
#include "tests/stream/image_peer.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

// Xlib last: its None, Bool and Status macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora::testing {
namespace {

// The picture, the screen grab and the peer's canvas all use this size. The display must be at
// least as large, since XGetImage raises an X error for an area that reaches off the screen.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// position is 0x80 for the full screen or 1 to 4 for a quarter: top left, top right, bottom left,
// bottom right.
struct Case {
  const char* name;
  int coding;
  int position;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class XvfbDelivery : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    gc_ = XCreateGC(display_, root_, 0, nullptr);
  }
  void TearDown() override {
    // The client goes first, while the display is still open. GoogleTest also runs TearDown after
    // a skipped or failed SetUp, and then display_ may be null.
    client_.reset();
    if (display_) {
      XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }

  void PutPicture(int frame) {
    auto pixels = MakeDesktopImage(kScreenWidth, kScreenHeight, frame);
    XImage* image = XCreateImage(display_, DefaultVisual(display_, 0), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), kScreenWidth,
                                 kScreenHeight, 32, kScreenWidth * 4);
    ASSERT_NE(image, nullptr);
    XPutImage(display_, root_, gc_, image, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
    image->data = nullptr;  // the vector owns the pixels
    XDestroyImage(image);
    // Waits until the server has handled the requests, so the picture is on the screen when this
    // returns.
    XSync(display_, False);
  }

  // The screen as the output image shows it: sampled the way the capture scales.
  std::vector<uint8_t> Expected(int width, int height) {
    XImage* screen =
        XGetImage(display_, root_, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
    std::vector<uint8_t> out(size_t(width) * height * 4);
    // A failed grab yields a zero-filled image of the right size, so the caller can still index
    // it.
    if (!screen)
      return out;
    const platform::FrameGeometry geometry(kScreenWidth, kScreenHeight, 0, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        int sx = 0, sy = 0;
        geometry.OutputToSource(x, y, sx, sy);
        // Source rows are stepped by bytes_per_line, which the X server's padding decides, while
        // the output rows are packed at width * 4.
        std::memcpy(&out[(size_t(y) * width + x) * 4],
                    screen->data + size_t(sy) * screen->bytes_per_line + size_t(sx) * 4, 4);
      }
    }
    XDestroyImage(screen);
    return out;
  }

  // The block count has to be checked first. Right after a screen change the last sequence sent
  // and the last one received may still agree from the earlier picture, and WaitSettled alone
  // could then return before the change was captured. An ASSERT here leaves only this helper, not
  // the test that called it.
  void Settle(ImagePeer& peer, size_t at_least) {
    ASSERT_TRUE(peer.WaitFor([&] { return peer.BlockCount() >= at_least; }));
    ASSERT_TRUE(peer.WaitSettled([&] { return client_->LastSequence(); }));
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  GC gc_ = nullptr;
  std::unique_ptr<IBClient> client_;
};

TEST_P(XvfbDelivery, ScreenReachesTheCanvas) {
  const Case& c = GetParam();
  PutPicture(0);
  ImagePeer peer(kScreenWidth, kScreenHeight);
  // The peer's thread must be running before OpenConnect, because the client waits for a handshake
  // that Loop sends.
  peer.Run();
  client_ = std::make_unique<IBClient>();
  client_->SetWaitHandshake(true);
  ASSERT_EQ(client_->OpenConnect("127.0.0.1", {peer.port()}), 0) << client_->GetErrorText();
  client_->SetCursorMode(false);
  // A quarter of the 1920 x 1080 canvas is 960 x 540, which the 0.5 scale matches exactly.
  const bool split = c.position != 0x80;
  ASSERT_EQ(client_->Start(kScreenWidth, kScreenHeight, 32, c.position, c.coding, false,
                           split ? 0.5f : 1.0f, 1, 0, 0),
            0)
      << client_->GetErrorText();
  Settle(peer, 1);
  // A change after the first frame.
  const size_t before = peer.BlockCount();
  PutPicture(1);
  Settle(peer, before + 1);

  // CanvasCopy is refreshed only by pasted blocks, so another outcome would leave the comparison
  // below with an outdated picture.
  for (const auto& b : peer.Blocks())
    ASSERT_EQ(b.outcome, receiver::BlockOutcome::kPasted) << b.error;
  const StreamGeometry& g = client_->Geometry();
  const int width = g.output.width, height = g.output.height;
  const auto expected = Expected(width, height);
  const auto canvas = peer.CanvasCopy();
  const double psnr = PsnrOnCanvas(canvas, g.x, g.y, width, height, expected);
  // LZO is lossless and has to reproduce the sampled screen exactly, for which the comparison
  // expects 99.0. JPEG and H.264 lose detail, so they only need to reach a lower bound.
  if (c.coding == IB_CODING_LZO)
    EXPECT_EQ(psnr, 99.0) << "not byte-exact";
  else if (c.coding == IB_CODING_JPEG)
    EXPECT_GE(psnr, 32.0);
  else
    EXPECT_GE(psnr, 30.0);
  // Catches a wrong position or size that the comparison inside the rectangle could miss, such as
  // a quarter image spilling into its neighbour.
  EXPECT_EQ(PixelsDrawnOutside(canvas, g.x, g.y, width, height), 0);
}

// Three codings times five positions give 15 tests; a new coding needs a row for each position to
// keep the grid full.
const Case kCases[] = {
    {"LzoFull", IB_CODING_LZO, 0x80},       {"LzoTopLeft", IB_CODING_LZO, 1},
    {"LzoTopRight", IB_CODING_LZO, 2},      {"LzoBottomLeft", IB_CODING_LZO, 3},
    {"LzoBottomRight", IB_CODING_LZO, 4},   {"JpegFull", IB_CODING_JPEG, 0x80},
    {"JpegTopLeft", IB_CODING_JPEG, 1},     {"JpegTopRight", IB_CODING_JPEG, 2},
    {"JpegBottomLeft", IB_CODING_JPEG, 3},  {"JpegBottomRight", IB_CODING_JPEG, 4},
    {"H264Full", IB_CODING_H264, 0x80},     {"H264TopLeft", IB_CODING_H264, 1},
    {"H264TopRight", IB_CODING_H264, 2},    {"H264BottomLeft", IB_CODING_H264, 3},
    {"H264BottomRight", IB_CODING_H264, 4},
};

// The row's name replaces the default numeric suffix, so a single case can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(CodingsAndPositions, XvfbDelivery, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
