/*
 * Round-trips a surface through PNG encoding and decoding, feeds the decoder damaged input, and
 * looks images up by numeric id. PNG bytes go in through RegisterImageResource and come back
 * decoded from LoadImageResource, so a test registers an id before loading it.
 */
#include <gtest/gtest.h>

#include "platform/gfx/image_resources.h"
#include "platform/gfx/png.h"

namespace velmora::platform {
namespace {

TEST(ImageTest, PngRoundTripKeepsEveryPixelAndBadDataIsReported) {
  Surface s(3, 2);
  s.SetPixel(0, 0, 0xFFFF00FF);
  s.SetPixel(1, 0, 0x80102030);
  s.SetPixel(2, 1, 0xFF00FF00);
  const std::vector<uint8_t> png = EncodePng(s);
  ASSERT_FALSE(png.empty());
  auto back = DecodePng(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels(), s.pixels());

  std::string error;
  // Half of the file still has the PNG signature, so decoding must fail on the missing data; the
  // three bytes below fail at the signature.
  std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  EXPECT_FALSE(DecodePng(truncated, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DecodePng(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(ReadPngFile("/nonexistent/file.png", &error));
}

TEST(ImageTest, ResourcesAreFoundByIdAndDecodedOnce) {
  static const std::vector<uint8_t> png = EncodePng(Surface(4, 3, 0xFF336699));
  RegisterImageResource(4242, png);
  auto a = LoadImageResource(4242);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), (Size{4, 3}));
  // Equal addresses while `a` is alive mean one shared image, which equal pixels alone would not
  // prove.
  EXPECT_EQ(a.get(), LoadImageResource(4242).get());
  EXPECT_FALSE(LoadImageResource(4243));
  static const uint8_t junk[] = {0, 1, 2};
  RegisterImageResource(4244, junk);
  EXPECT_FALSE(LoadImageResource(4244));
}

}  // namespace
}  // namespace velmora::platform

namespace velmora::platform {
namespace {

TEST(ImageTest, ImagesEmbeddedAtBuildTimeAreRegisteredByTheirId) {
  auto strip = LoadImageResource(7001);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->size(), (Size{3, 2}));
  EXPECT_EQ(strip->Pixel(0, 0), kMagentaKey);
  EXPECT_EQ(strip->Pixel(1, 1), 0xFF008000u);
}

}  // namespace
}  // namespace velmora::platform
