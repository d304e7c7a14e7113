/*
 * Drives a synthetic frame source through the same open, start, paint and take steps as a real
 * capture, but without a display. A recorder gathers what the source delivers. Without motion,
 * blocks are there as soon as Start, Paint or RefreshScreen returns, so those tests take them
 * without waiting. With the moving square they arrive over time, and the test has to wait.
 */
#include "platform/capture/synthetic_frame_source.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/capture/block_recorder.h"

namespace {

using velmora::platform::SyntheticFrameSource;
using velmora::testing::BlockRecorder;
using velmora::testing::RecordedBlock;

TEST(SyntheticFrameSourceTest, ScriptedChangesArriveAsOneFrameOfBlocks) {
  SyntheticFrameSource source(200, 100);
  BlockRecorder recorder;
  ASSERT_EQ(source.Open(&BlockRecorder::Callback, &recorder, 0, 0), 0);
  ASSERT_TRUE(source.Start());
  auto first = recorder.Take();
  ASSERT_EQ(first.size(), 1u);  // the whole picture at start
  EXPECT_EQ(first[0].block.refresh, 1);
  EXPECT_EQ(first[0].block.x2, 199);
  EXPECT_EQ(first[0].block.y2, 99);

  // The first and third rectangles are two columns apart (10 and 11) and join into columns 0 to
  // 19. The second is far away and stays a block of its own.
  source.Paint({{0, 0, 9, 9}, {150, 50, 159, 59}, {12, 0, 19, 9}}, 0x00112233);
  auto blocks = recorder.Take();
  ASSERT_EQ(blocks.size(), 2u);  // the two near ones are joined
  EXPECT_EQ(blocks[0].block.x1, 0);
  EXPECT_EQ(blocks[0].block.x2, 19);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].block.fsn, i + 1);
    EXPECT_EQ(blocks[i].block.ftot, 2);
    EXPECT_EQ(blocks[i].block.refresh, 0);
  }
  uint32_t pixel;
  // The second block lies wholly in the painted colour, so its first pixel is enough.
  std::memcpy(&pixel, blocks[1].pixels.data(), 4);
  EXPECT_EQ(pixel, 0x00112233u);
}

TEST(SyntheticFrameSourceTest, PausedSendsOnlyRefreshedFrames) {
  SyntheticFrameSource source(64, 32);
  BlockRecorder recorder;
  source.SetBitCount(16);
  source.Set16BitRGB(true);
  ASSERT_EQ(source.Open(&BlockRecorder::Callback, &recorder, 31, 16), 0);
  int row_pixels = 0, rows = 0;
  source.GetFrameBufSize(row_pixels, rows);
  EXPECT_EQ(row_pixels, 32);  // 31 16-bit pixels padded to whole words
  EXPECT_EQ(rows, 16);
  source.Start();
  recorder.Take();
  source.Pause();
  source.Paint({{0, 0, 9, 9}}, 0x00FFFFFF);
  EXPECT_EQ(recorder.Count(), 0u);
  source.RefreshScreen();
  auto blocks = recorder.Take();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].block.refresh, 1);
  EXPECT_EQ(blocks[0].block.outputFormat, COLOR_FORMAT_RGB565);
  // The payload is 992 bytes, with rows of 31 pixels: the padding seen in the frame buffer size is
  // not delivered.
  EXPECT_EQ(blocks[0].pixels.size(), 31u * 16 * 2);
  source.Resume();
  source.Paint({{0, 0, 9, 9}}, 0);
  // Only the new paint arrives after resuming; the one made during the pause is not delivered
  // again.
  EXPECT_EQ(recorder.Count(), 1u);
}

TEST(SyntheticFrameSourceTest, ThreadedMotionDeliversUntilStopped) {
  SyntheticFrameSource source(320, 240, SyntheticFrameSource::Motion::kMovingSquare);
  BlockRecorder recorder;
  source.SetMaxFPS(200);
  ASSERT_EQ(source.Open(&BlockRecorder::Callback, &recorder, 0, 0), 0);
  ASSERT_TRUE(source.Start());
  EXPECT_TRUE(recorder.WaitFor([](const std::vector<RecordedBlock>& b) { return b.size() >= 4; }));
  source.Stop();
  // Counted only once Stop has returned, when the source should deliver no more.
  const size_t after_stop = recorder.Count();
  EXPECT_EQ(source.GetStatus(), STATUS_STOPPED);
  EXPECT_EQ(recorder.Count(), after_stop);
  source.Close();
}

}  // namespace
