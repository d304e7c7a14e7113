/*
 * Pastes pixels into a Canvas, saves it and reads the PNG back with libpng, so that placement, row
 * order and channel order are checked on the finished file. It also covers rectangle bounds and
 * saves that must fail.
 */
#include "tools/receiver-image/canvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "tests/support/temp_dir.h"

namespace velmora::receiver {
namespace {

TEST(CanvasTest, SavesItsPixelsAsRgbPng) {
  Canvas canvas(3, 2);
  const std::uint8_t block[] = {10, 20, 30, 0, 40, 50, 60, 0};  // two B, G, R, unused pixels
  // The corners are inclusive: x from 1 to 2 and y from 1 to 1 is two pixels in one row.
  ASSERT_TRUE(canvas.Contains(1, 1, 2, 1));
  canvas.Paste(1, 1, 2, 1, block);

  velmora::testing::TempDir dir;
  const auto path = dir.path() / "canvas.png";
  std::string error;
  ASSERT_TRUE(canvas.SavePng(path, error)) << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  // Set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  // Row 0 and the first pixel of row 1 stay black; then B, G, R 10, 20, 30 appears as R, G, B 30,
  // 20, 10.
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0,  0,  0,  0,  0,  0,
                                              0, 0, 0, 30, 20, 10, 60, 50, 40};
  EXPECT_EQ(rgb, expected);
}

TEST(CanvasTest, BoundsAndFailuresAreReported) {
  Canvas canvas(4, 4);
  EXPECT_TRUE(canvas.Contains(0, 0, 3, 3));
  // Column 3 is the last one, so 4 is outside.
  EXPECT_FALSE(canvas.Contains(0, 0, 4, 3));
  EXPECT_FALSE(canvas.Contains(-1, 0, 2, 2));
  EXPECT_FALSE(canvas.Contains(2, 0, 1, 2));

  std::string error;
  EXPECT_FALSE(canvas.SavePng("/nonexistent-folder/x.png", error));
  EXPECT_NE(error.find("cannot write PNG"), std::string::npos);

  // One zero dimension makes both zero.
  Canvas empty(0, 10);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.height(), 0);
  EXPECT_FALSE(empty.Contains(0, 0, 0, 0));
  EXPECT_FALSE(empty.SavePng("/tmp/never.png", error));
}

}  // namespace
}  // namespace velmora::receiver
