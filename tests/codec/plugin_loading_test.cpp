#include <gtest/gtest.h>

#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"
#include "platform/core/shared_library.h"

namespace velmora::platform {
namespace {

std::filesystem::path Beside(const char* file) {
  return ProgramFolder() / file;
}

struct MissingCase {
  const char* name;
  const char* file;
  const char* detail;
};

TEST(PicPackEncoderTest, MissingPluginOrEntryGivesTheJpegLibraryCode) {
  const MissingCase cases[] = {
      {"no library", "libNoSuchPicPack.so", "libNoSuchPicPack.so"},
      {"no encode entry", "libFakePicPackNoEncode.so", "PicPack_Encode"},
  };
  for (const auto& c : cases) {
    PicPackEncoder encoder(Beside(c.file));
    EXPECT_EQ(encoder.Open(), SDK_E_JPEG_LIBRARY) << c.name;
    EXPECT_FALSE(encoder.IsOpen()) << c.name;
    EXPECT_NE(encoder.GetErrorDetail().find(c.detail), std::string::npos)
        << c.name << ": " << encoder.GetErrorDetail();
  }
}

TEST(AvcPackEncoderTest, MissingPluginOrEntryGivesTheH264LibraryCode) {
  const MissingCase cases[] = {
      {"no library", "libNoSuchAvcPack.so", "libNoSuchAvcPack.so"},
      {"no close entry", "libFakeAvcPackNoClose.so", "H264_Encode_Close"},
  };
  for (const auto& c : cases) {
    AvcPackEncoder encoder(Beside(c.file));
    EXPECT_EQ(encoder.Open(64, 64, 85), SDK_E_H264_LIBRARY) << c.name;
    EXPECT_FALSE(encoder.IsOpen()) << c.name;
    EXPECT_NE(encoder.GetErrorText().find(c.detail), std::string::npos)
        << c.name << ": " << encoder.GetErrorText();
  }
}

TEST(EncoderPluginsTest, InstalledPluginsAreFoundNextToTheProgram) {
  PicPackEncoder jpeg;
  EXPECT_EQ(jpeg.Open(), 0) << jpeg.GetErrorText();
  EXPECT_TRUE(jpeg.IsOpen());
  jpeg.Close();
  jpeg.Close();
  EXPECT_FALSE(jpeg.IsOpen());

  AvcPackEncoder h264;
  EXPECT_EQ(h264.Open(64, 48, 85), 0) << h264.GetErrorText();
  EXPECT_TRUE(h264.IsOpen());
}

TEST(AvcPackEncoderTest, UnusableImageSizesAreRefused) {
  for (const auto& [width, height] :
       {std::pair{0, 720}, {1280, 0}, {0, 0}, {-16, 16}, {70000, 16}, {1281, 720}}) {
    AvcPackEncoder encoder;
    EXPECT_EQ(encoder.Open(width, height, 85), SDK_E_H264_LIBRARY) << width << "x" << height;
    EXPECT_FALSE(encoder.IsOpen());
  }
}

class CountingAvcPack : public ::testing::Test {
 protected:
  struct Counts {
    int opens = 0;
    int closes = 0;
    int bad_closes = 0;
  };

  void SetUp() override {
    ASSERT_TRUE(probe_.IsLoaded()) << probe_.error();
    counts_ = probe_.Symbol<void(int*, int*, int*)>("FakeAvcPack_Counts");
    fail_next_ = probe_.Symbol<void()>("FakeAvcPack_FailNextEncode");
    ASSERT_TRUE(counts_ && fail_next_);
    start_ = Now();
  }

  // Counts since the test began (the library stays loaded across tests).
  Counts Since() const {
    const Counts now = Now();
    return {now.opens - start_.opens, now.closes - start_.closes,
            now.bad_closes - start_.bad_closes};
  }

  Counts Now() const {
    Counts c;
    counts_(&c.opens, &c.closes, &c.bad_closes);
    return c;
  }

  const std::filesystem::path path_ = Beside("libFakeAvcPackCounting.so");
  SharedLibrary probe_{path_};
  void (*counts_)(int*, int*, int*) = nullptr;
  void (*fail_next_)() = nullptr;
  Counts start_;
};

TEST_F(CountingAvcPack, HandleIsClosedExactlyOnce) {
  {
    AvcPackEncoder encoder(path_);
    ASSERT_EQ(encoder.Open(64, 64, 85), 0);
    encoder.Close();
    encoder.Close();
    EXPECT_EQ(Since().closes, 1);

    ASSERT_EQ(encoder.Open(64, 64, 85), 0);
    ASSERT_EQ(encoder.Open(32, 32, 85), 0);  // a new start closes the old handle first
    EXPECT_EQ(Since().opens, 3);
    EXPECT_EQ(Since().closes, 2);
    // A failed start leaves no handle behind for a later close.
    EXPECT_EQ(encoder.Open(0, 32, 85), SDK_E_H264_LIBRARY);
    EXPECT_EQ(Since().closes, 3);
  }
  EXPECT_EQ(Since().opens, 3);
  EXPECT_EQ(Since().closes, 3);
  EXPECT_EQ(Since().bad_closes, 0);
}

TEST_F(CountingAvcPack, KeyFrameRequestAndEncoderFailureReopenTheEncoder) {
  AvcPackEncoder encoder(path_);
  ASSERT_EQ(encoder.Open(64, 64, 85), 0);
  std::vector<std::uint8_t> pixels(64 * 64 * 4), output(1024);
  int length = 0;
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(Since().opens, 1);

  encoder.RequestKeyFrame();
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  EXPECT_EQ(Since().opens, 2);
  EXPECT_EQ(Since().closes, 1);
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  EXPECT_EQ(Since().opens, 2);

  fail_next_();
  EXPECT_NE(encoder.Encode(pixels, output, length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  EXPECT_EQ(Since().opens, 3);
  EXPECT_EQ(Since().bad_closes, 0);
}

}  // namespace
}  // namespace velmora::platform
