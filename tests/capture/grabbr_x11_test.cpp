// The screen capture against a private Xvfb display: damage drives the blocks, refresh sends the
// whole frame, scaling and pixel formats, the cursor drawn in, window capture and markers.
#include "platform/capture/grabbr.h"

#include "tests/capture/grabbr_x11_fixture.h"
// After the fixture, which includes Xlib after GoogleTest.
#include <X11/extensions/XTest.h>

#include "platform/capture/display_switches.h"

namespace {

using velmora::testing::BlockRecorder;
using velmora::testing::GrabbrX11Test;
using velmora::testing::RecordedBlock;

TEST_F(GrabbrX11Test, DrawnAreasArriveAsBlocksWithTheirPixels) {
  OpenAndStart(0, 0);
  int row_pixels = 0, rows = 0;
  grabbr_->GetFrameBufSize(row_pixels, rows);
  EXPECT_EQ(row_pixels, 1920);
  EXPECT_EQ(rows, 1080);

  // Block edges are inclusive: 50 columns from 100 end at 149, and 40 rows from 200 end at 239.
  Fill(100, 200, 50, 40, 0x336699);
  auto blocks = WaitCovering(100, 200, 149, 239);
  ASSERT_FALSE(blocks.empty());
  const RecordedBlock* hit = nullptr;
  for (const auto& b : blocks) {
    EXPECT_EQ(b.block.refresh, 0);
    EXPECT_GE(b.block.fsn, 1);
    EXPECT_LE(b.block.fsn, b.block.ftot);
    EXPECT_EQ(b.block.outputFormat, COLOR_FORMAT_RGB32);
    // A quarter of the screen is 518400 pixels against the 2000 drawn, which leaves room for a
    // block larger than the rectangle but not for a whole frame.
    EXPECT_LT((b.block.x2 - b.block.x1 + 1) * (b.block.y2 - b.block.y1 + 1), 1920 * 1080 / 4)
        << "only the changed area is sent";
    // The probe (120,220) lies well inside the fill. If several blocks hold it, the last one
    // delivered is kept.
    if (b.block.x1 <= 120 && b.block.x2 >= 120 && b.block.y1 <= 220 && b.block.y2 >= 220)
      hit = &b;
  }
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(PixelAt(*hit, 120, 220), 0x336699u);
}

TEST_F(GrabbrX11Test, FarApartChangesAreSeparateBlocksOfOneFrame) {
  OpenAndStart(0, 0);
  grabbr_->SetMaxFPS(2);  // the next frame is 500 ms away: both changes go into it
  Fill(10, 10, 20, 20, 0xFF0000);
  Fill(1800, 1000, 20, 20, 0x00FF00);
  // The corners of both squares are listed one by one. A single rectangle around them would also
  // ask for (1819,10), which neither square touches, and the wait could not succeed.
  auto blocks = WaitCoveringPoints({{10, 10}, {29, 29}, {1800, 1000}, {1819, 1019}});
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].block.ftot, 2);
  EXPECT_EQ(blocks[1].block.fsn, 2);
  // Equal et values, with fsn running up to ftot, tie the two blocks to one frame.
  EXPECT_EQ(blocks[0].block.et, blocks[1].block.et);
}

TEST_F(GrabbrX11Test, RefreshSendsTheWholeFrameAlsoWhilePaused) {
  OpenAndStart(0, 0);
  grabbr_->Pause();
  // Drawn while paused, so these white pixels can arrive only through the refresh below.
  Fill(0, 0, 10, 10, 0xFFFFFF);
  grabbr_->RefreshScreen();
  auto blocks = WaitCovering(0, 0, 1919, 1079);
  // Exactly one block: the paused drawing must not add a block of its own, and the refresh is not
  // split.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].block.refresh, 1);
  EXPECT_EQ(PixelAt(blocks[0], 5, 5), 0xFFFFFFu);
  EXPECT_EQ(grabbr_->GetStatus(), STATUS_PAUSED);
}

TEST_F(GrabbrX11Test, ScaledSixteenBitOutput) {
  // OpenAndStart is not used here, because the pixel format is set before Open and the first frame
  // is the one to be examined, not discarded.
  grabbr_ = std::make_unique<CGrabbr>();
  grabbr_->SetCursorMode(false);
  grabbr_->SetMaxFPS(1000);
  grabbr_->SetBitCount(16);
  grabbr_->Set16BitRGB(true);
  // The red area is the top left quarter of the screen, so after scaling to 481x270 it ends near
  // column 240 and row 135.
  Fill(0, 0, 960, 540, 0xFF0000);
  ASSERT_EQ(grabbr_->Open(&BlockRecorder::Callback, &recorder_, 481, 270), 0);
  int row_pixels = 0, rows = 0;
  grabbr_->GetFrameBufSize(row_pixels, rows);
  // A row of 481 two-byte pixels takes 962 bytes. Rounded up to a multiple of four that is 964
  // bytes, or 482 pixels.
  EXPECT_EQ(row_pixels, 482);
  EXPECT_EQ(rows, 270);
  ASSERT_TRUE(grabbr_->Start());
  auto blocks = WaitCovering(0, 0, 480, 269);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& b = blocks[0];
  EXPECT_EQ(b.block.outputFormat, COLOR_FORMAT_RGB565);
  EXPECT_EQ(b.block.frameWidth, 481);
  // The delivered block has no row padding: its rows are 481 pixels wide, not the 482 of the frame
  // buffer, and the offsets below count with 481.
  EXPECT_EQ(b.block.size, 481 * 270 * 2);
  uint16_t red, black;
  std::memcpy(&red, &b.pixels[(10 * 481 + 10) * 2], 2);
  // (10,10) falls inside the scaled red quarter and (400,200) well outside it, both far from the
  // edge where scaling could mix the colours.
  std::memcpy(&black, &b.pixels[(200 * 481 + 400) * 2], 2);
  // In RGB565 red fills the top five bits, so full red is 0xF800.
  EXPECT_EQ(red, 0xF800);
  EXPECT_EQ(black, 0);
}

TEST_F(GrabbrX11Test, CursorIsDrawnIntoTheFrame) {
  Fill(0, 0, 1920, 1080, 0x808080);
  // The pointer is placed before the capture starts, so the 20x20 box searched below, around
  // (600,400), is where the cursor must show.
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, 600, 400);
  XSync(display_, False);
  OpenAndStart(0, 0, true);
  grabbr_->RefreshScreen();
  auto blocks = WaitCovering(0, 0, 1919, 1079);
  ASSERT_FALSE(blocks.empty());
  const auto& frame = blocks.back();
  // The cursor's shape is not known here, so any pixel that differs from the grey background
  // counts as a sign of it.
  int differing = 0;
  for (int y = 390; y < 410; ++y)
    for (int x = 590; x < 610; ++x)
      differing += PixelAt(frame, x, y) != 0x808080u;
  EXPECT_GT(differing, 0);
  // A point far from the pointer keeps the background, so the differences come from the cursor and
  // not from a wrong frame.
  EXPECT_EQ(PixelAt(frame, 900, 900), 0x808080u);

  // Switching the cursor off while running must bring back the plain background in the same box,
  // with no trace of the earlier cursor.
  grabbr_->SetCursorMode(false);
  grabbr_->RefreshScreen();
  blocks = WaitCovering(0, 0, 1919, 1079);
  ASSERT_FALSE(blocks.empty());
  differing = 0;
  for (int y = 390; y < 410; ++y)
    for (int x = 590; x < 610; ++x)
      differing += PixelAt(blocks.back(), x, y) != 0x808080u;
  EXPECT_EQ(differing, 0);
}

TEST_F(GrabbrX11Test, IdleScreenSendsMarkersAtTheMaximumFrameTime) {
  OpenAndStart(0, 0);
  // OpenAndStart set the maximum frame time to 0. With the cursor off and nothing drawn, what
  // arrives from here on can only be markers.
  grabbr_->SetMaxFrameTime(20);
  ASSERT_TRUE(recorder_.WaitFor([](const auto& b) { return b.size() >= 2; }));
  for (const auto& b : recorder_.Take()) {
    // A negative y1 tells a marker from a picture block. It still counts as a complete frame of
    // one block.
    EXPECT_LT(b.block.y1, 0);
    EXPECT_EQ(b.block.fsn, 1);
    EXPECT_EQ(b.block.ftot, 1);
  }
}

TEST_F(GrabbrX11Test, WindowCaptureByIdReadsTheWindow) {
  // The server paints the green background when the window is mapped, so no drawing is needed to
  // give it known pixels.
  Window window = XCreateSimpleWindow(display_, root_, 300, 300, 120, 80, 0, 0, 0x00FF00);
  XMapWindow(display_, window);
  XSync(display_, False);
  grabbr_ = std::make_unique<CGrabbr>();
  grabbr_->SetCursorMode(false);
  grabbr_->SetWindowCapture(window, false);
  int width = 0, height = 0;
  // The size can be asked for before Open. It is that of the window, not of the screen.
  grabbr_->GetWindowSize(width, height);
  EXPECT_EQ(width, 120);
  EXPECT_EQ(height, 80);
  ASSERT_EQ(grabbr_->Open(&BlockRecorder::Callback, &recorder_, 0, 0), 0);
  ASSERT_TRUE(grabbr_->Start());
  // Block coordinates are relative to the window: its corner at (300,300) on the screen is (0,0)
  // here.
  auto blocks = WaitCovering(0, 0, 119, 79);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(PixelAt(blocks[0], 60, 40), 0x00FF00u);
  grabbr_->Close();
  XDestroyWindow(display_, window);
  XSync(display_, False);

  CGrabbr gone;
  // The id now belongs to a destroyed window. Setting it reports nothing; the error comes from
  // Open.
  gone.SetWindowCapture(window, true);
  EXPECT_EQ(gone.Open(&BlockRecorder::Callback, &recorder_, 0, 0), GRABBR_E_SOURCE);
}

TEST_F(GrabbrX11Test, WindowMovedWhereTheScreenChangedBeforeStillReportsChanges) {
  Window window = XCreateSimpleWindow(display_, root_, 300, 300, 120, 80, 0, 0, 0x00FF00);
  XMapWindow(display_, window);
  XSync(display_, False);
  grabbr_ = std::make_unique<CGrabbr>();
  grabbr_->SetCursorMode(false);
  grabbr_->SetMaxFrameTime(20);
  grabbr_->SetWindowCapture(window, false);
  ASSERT_EQ(grabbr_->Open(&BlockRecorder::Callback, &recorder_, 0, 0), 0);
  ASSERT_TRUE(grabbr_->Start());
  ASSERT_FALSE(WaitCovering(0, 0, 119, 79).empty());

  // Changes outside the window, taken in by the capture (markers follow while nothing changes
  // inside), then the window moves over them and changes there.
  Fill(900, 300, 200, 120, 0x0000FF);
  ASSERT_TRUE(recorder_.WaitFor([](const auto& b) { return b.size() >= 2; }));
  // The window now covers (920,320) to (1039,399), entirely inside the area filled before,
  // (900,300) to (1099,419).
  XMoveWindow(display_, window, 920, 320);
  XSync(display_, False);
  // On the screen this is (940,340) to (959,359), which in the window is (20,20) to (39,39), so
  // (30,30) lies inside it.
  Fill(940, 340, 20, 20, 0xFF0000);
  // The move itself may be delivered first (the window's own pixels there): wait for the change.
  uint32_t seen = 0;
  recorder_.WaitFor([&](const std::vector<RecordedBlock>& blocks) {
    // Later blocks overwrite the value, so the newest pixel at (30,30) decides.
    for (const auto& b : blocks) {
      if (b.block.y1 >= 0 && b.block.x1 <= 30 && 30 <= b.block.x2 && b.block.y1 <= 30 &&
          30 <= b.block.y2)
        seen = PixelAt(b, 30, 30);
    }
    return seen == 0xFF0000u;
  });
  EXPECT_EQ(seen, 0xFF0000u);
  grabbr_->Close();
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

TEST_F(GrabbrX11Test, RotatedSizeAndMissingScreen) {
  CGrabbr grabbr;
  // A quarter turn swaps the reported width and height, before any Open.
  grabbr.SetRotation(90);
  int width = 0, height = 0;
  grabbr.GetWindowSize(width, height);
  EXPECT_EQ(width, 1080);
  EXPECT_EQ(height, 1920);
  // The test display has no screen with this index. Open fails, and Start must then refuse too.
  grabbr.SetScreenCapture(7);
  EXPECT_EQ(grabbr.Open(&BlockRecorder::Callback, &recorder_, 0, 0), GRABBR_E_SOURCE);
  EXPECT_FALSE(grabbr.Start());
}

TEST_F(GrabbrX11Test, DisplaySwitches) {
  int width = 0, height = 0, bits = 0;
  ASSERT_TRUE(GetScreenMode(width, height, bits));
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_EQ(bits, 32);
  EXPECT_TRUE(SetDisplay(0, 1920, 1080, 32));
  EXPECT_EQ(SetDisplayEx(5, 1920, 1080, 0, 1), 0);
  // A mode the display does not offer is refused, while asking for the current one above succeeds.
  EXPECT_FALSE(SetDisplay(0, 1234, 567, 32));
  EXPECT_NE(SetDisplayEx(0, 1920, 1080, 8, 1), 0);
  SetAccel(3);
  // The backup holds 3, so the later 5 is undone by the restore.
  BackupAccel();
  SetAccel(5);
  EXPECT_EQ(GetAccel(), 5);
  RestoreAllDispSetting();
  EXPECT_EQ(GetAccel(), 3);
}

}  // namespace

namespace {

TEST_F(GrabbrX11Test, PointerMovesRedrawTheCursorWithoutDamage) {
  Fill(0, 0, 1920, 1080, 0x808080);
  // The old cursor area must be known before the capture starts, since the blocks are expected to
  // cover it as well.
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, 100, 100);
  XSync(display_, False);
  OpenAndStart(0, 0, true);
  // Through the input device, as a real mouse (a warp moves no device, so nothing reports it).
  XTestFakeMotionEvent(display_, -1, 1500, 900, CurrentTime);
  XSync(display_, False);
  // Both places must be redrawn: the old one to erase the cursor, the new one to show it. The
  // second point lies two pixels inside the cursor, whose position is (1500,900).
  auto blocks = WaitCoveringPoints({{100, 100}, {1502, 902}});
  ASSERT_FALSE(blocks.empty());
  for (const auto& b : blocks)
    EXPECT_LT((b.block.x2 - b.block.x1 + 1) * (b.block.y2 - b.block.y1 + 1), 10000)
        << "only the old and new cursor areas";

  // A position given by the caller moves the drawn cursor with neither pointer motion nor drawing,
  // so a block around it must arrive.
  CapturePoint placed{300, 300};
  grabbr_->SetCursorPosition(&placed);
  blocks = WaitCoveringPoints({{301, 301}});
  ASSERT_FALSE(blocks.empty());
}

}  // namespace
