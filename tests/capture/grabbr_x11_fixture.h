// A capture test against the shared Xvfb display: a drawing connection to the root window and a
// recorder of the blocks a CGrabbr delivers.
#pragma once

#include <gtest/gtest.h>
// Xlib after GoogleTest: its None and Bool macros clash with GoogleTest names.
#include <X11/Xlib.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/capture/grabbr.h"
#include "tests/capture/block_recorder.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

namespace velmora::testing {

class GrabbrX11Test : public ::testing::Test {
 protected:
  // The display is shared between tests, so each one starts from a black 1920x1080 root window. An
  // assertion that fails here keeps the test body from running.
  void SetUp() override {
    if (velmora::testing::SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    gc_ = XCreateGC(display_, root_, 0, nullptr);
    // Fills on the root must also paint over child windows; the default mode would clip them out,
    // and tests that draw into a captured window rely on this.
    XSetSubwindowMode(display_, gc_, IncludeInferiors);
    Fill(0, 0, 1920, 1080, 0x000000);
    XSync(display_, False);
  }
  void TearDown() override {
    // The capture is closed while the recorder, which is its callback context, and the display
    // connection both still exist.
    if (grabbr_)
      grabbr_->Close();
    grabbr_.reset();
    if (display_) {
      XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }

  void Fill(int x, int y, int w, int h, unsigned long rgb) {
    XSetForeground(display_, gc_, rgb);
    XFillRectangle(display_, root_, gc_, x, y, unsigned(w), unsigned(h));
    XSync(display_, False);
  }

  // Waits for the first delivery and discards it, so a test sees only blocks that come after the
  // start.
  void OpenAndStart(int width, int height, bool cursor = false) {
    grabbr_ = std::make_unique<CGrabbr>();
    grabbr_->SetCursorMode(cursor);
    grabbr_->SetMaxFPS(1000);
    grabbr_->SetMaxFrameTime(0);
    ASSERT_EQ(grabbr_->Open(&BlockRecorder::Callback, &recorder_, width, height), 0);
    ASSERT_TRUE(grabbr_->Start());
    ASSERT_TRUE(recorder_.WaitFor([](const auto& b) { return !b.empty(); }));
    recorder_.Take();
  }

  // Waits until the delivered blocks cover the output rectangle and returns them.
  std::vector<RecordedBlock> WaitCovering(int x1, int y1, int x2, int y2) {
    // Only the four corners are checked, and different blocks may cover them. Corners are
    // inclusive.
    return WaitCoveringPoints({{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}});
  }
  std::vector<RecordedBlock> WaitCoveringPoints(const std::vector<std::pair<int, int>>& points) {
    // The result of the wait is not passed on, so callers must check the blocks they get.
    recorder_.WaitFor([&](const std::vector<RecordedBlock>& blocks) {
      for (auto [x, y] : points) {
        bool covered = false;
        // Markers have a negative y1 and cover nothing.
        for (const auto& b : blocks)
          covered |= b.block.y1 >= 0 && b.block.x1 <= x && x <= b.block.x2 && b.block.y1 <= y &&
                     y <= b.block.y2;
        if (!covered)
          return false;
      }
      return true;
    });
    return recorder_.Take();
  }

  static uint32_t PixelAt(const RecordedBlock& b, int x, int y) {
    const int width = b.block.x2 - b.block.x1 + 1;
    uint32_t p;
    // Rows are packed to the block's width. In a block from (100,200) to (149,239), pixel
    // (120,220) starts at (20 * 50 + 20) * 4 = 4080.
    std::memcpy(&p, &b.pixels[(size_t(y - b.block.y1) * width + (x - b.block.x1)) * 4], 4);
    return p & 0xFFFFFF;
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  GC gc_ = nullptr;
  BlockRecorder recorder_;
  std::unique_ptr<CGrabbr> grabbr_;
};

}  // namespace velmora::testing
