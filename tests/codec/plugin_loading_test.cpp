/*
 * Checks how the two encoder wrappers load their plug-ins, what they report when loading or
 * opening fails, and how often they open and close the native handle. The first tests give a
 * wrapper the path of an absent or incomplete library, and the default constructor is used where
 * the installed one should be found. The fixture loads a counting fake library itself, besides the
 * encoder under test, so both share one set of counters in the process.
 */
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
  PluginStatus status;
  // Text that has to occur somewhere in detail(): the file name when the library is absent, the
  // symbol name when an entry is.
  const char* detail;
};

TEST(PicPackEncoderTest, MissingPluginOrEntryIsReportedWithWhatIsMissing) {
  const MissingCase cases[] = {
      {"no library", "libNoSuchPicPack.so", PluginStatus::kNotLoaded, "libNoSuchPicPack.so"},
      {"no encode entry", "libFakePicPackNoEncode.so", PluginStatus::kMissingEntry,
       "PicPack_Encode"},
  };
  for (const auto& c : cases) {
    PicPackEncoder encoder(Beside(c.file));
    EXPECT_EQ(encoder.Open(), c.status) << c.name;
    EXPECT_FALSE(encoder.IsOpen()) << c.name;
    EXPECT_NE(encoder.detail().find(c.detail), std::string::npos)
        << c.name << ": " << encoder.detail();
  }
}

TEST(AvcPackEncoderTest, MissingPluginOrEntryIsReportedWithWhatIsMissing) {
  const MissingCase cases[] = {
      {"no library", "libNoSuchAvcPack.so", PluginStatus::kNotLoaded, "libNoSuchAvcPack.so"},
      {"no close entry", "libFakeAvcPackNoClose.so", PluginStatus::kMissingEntry,
       "H264_Encode_Close"},
  };
  for (const auto& c : cases) {
    AvcPackEncoder encoder(Beside(c.file));
    // This size opens in the tests below, so the status here concerns the library and not the
    // size.
    EXPECT_EQ(encoder.Open(64, 64, 85), c.status) << c.name;
    EXPECT_FALSE(encoder.IsOpen()) << c.name;
    EXPECT_NE(encoder.detail().find(c.detail), std::string::npos)
        << c.name << ": " << encoder.detail();
  }
}

TEST(EncoderPluginsTest, InstalledPluginsAreFoundNextToTheProgram) {
  PicPackEncoder jpeg;
  EXPECT_EQ(jpeg.Open(), PluginStatus::kOk) << jpeg.detail();
  EXPECT_TRUE(jpeg.IsOpen());
  jpeg.Close();
  // Closing twice is allowed, and the second call must change nothing.
  jpeg.Close();
  EXPECT_FALSE(jpeg.IsOpen());

  AvcPackEncoder h264;
  EXPECT_EQ(h264.Open(64, 48, 85), PluginStatus::kOk) << h264.detail();
  EXPECT_TRUE(h264.IsOpen());
}

TEST(AvcPackEncoderTest, UnusableImageSizesAreRefused) {
  struct SizeCase {
    int width;
    int height;
    PluginStatus status;
  };
  // An odd side passes the loader's check; the plug-in itself refuses it.
  const SizeCase cases[] = {
      {0, 720, PluginStatus::kUnusableSize},    {1280, 0, PluginStatus::kUnusableSize},
      {0, 0, PluginStatus::kUnusableSize},      {-16, 16, PluginStatus::kUnusableSize},
      {70000, 16, PluginStatus::kUnusableSize}, {1281, 720, PluginStatus::kOpenFailed}};
  for (const auto& c : cases) {
    AvcPackEncoder encoder;
    EXPECT_EQ(encoder.Open(c.width, c.height, 85), c.status) << c.width << "x" << c.height;
    EXPECT_FALSE(encoder.IsOpen());
    EXPECT_FALSE(encoder.detail().empty());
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
    // A fatal failure in SetUp keeps the test body from running, so no test calls through a null
    // counts_ or fail_next_.
    ASSERT_TRUE(probe_.IsLoaded()) << probe_.error();
    counts_ = probe_.Symbol<void(int*, int*, int*)>("FakeAvcPack_Counts");
    fail_next_ = probe_.Symbol<void()>("FakeAvcPack_FailNextEncode");
    ASSERT_TRUE(counts_ && fail_next_);
    // Taken last, because Now() calls through counts_.
    start_ = Now();
  }

  // Counts since the test began (the library stays loaded across tests).
  Counts Since() const {
    // With 3 opens before the test and 5 now, this gives 2.
    const Counts now = Now();
    return {now.opens - start_.opens, now.closes - start_.closes,
            now.bad_closes - start_.bad_closes};
  }

  Counts Now() const {
    Counts c;
    counts_(&c.opens, &c.closes, &c.bad_closes);
    return c;
  }

  // Declared before probe_, which is built from it: members are initialised in the order of
  // declaration.
  const std::filesystem::path path_ = Beside("libFakeAvcPackCounting.so");
  SharedLibrary probe_{path_};
  void (*counts_)(int*, int*, int*) = nullptr;
  void (*fail_next_)() = nullptr;
  Counts start_;
};

TEST_F(CountingAvcPack, HandleIsClosedExactlyOnce) {
  {
    // The inner block ends the encoder's life before the last checks, so they cover its destructor
    // too.
    AvcPackEncoder encoder(path_);
    ASSERT_EQ(encoder.Open(64, 64, 85), PluginStatus::kOk);
    encoder.Close();
    encoder.Close();
    EXPECT_EQ(Since().closes, 1);

    ASSERT_EQ(encoder.Open(64, 64, 85), PluginStatus::kOk);
    ASSERT_EQ(encoder.Open(32, 32, 85),
              PluginStatus::kOk);  // a new start closes the old handle first
    EXPECT_EQ(Since().opens, 3);
    EXPECT_EQ(Since().closes, 2);
    // A failed start leaves no handle behind for a later close.
    EXPECT_EQ(encoder.Open(0, 32, 85), PluginStatus::kUnusableSize);
    // The refused start still closed the 32x32 handle: closes went from 2 to 3 while opens stayed
    // at 3.
    EXPECT_EQ(Since().closes, 3);
  }
  // The destructor found nothing left to close, so opens and closes balance.
  EXPECT_EQ(Since().opens, 3);
  EXPECT_EQ(Since().closes, 3);
  EXPECT_EQ(Since().bad_closes, 0);
}

TEST_F(CountingAvcPack, KeyFrameRequestAndEncoderFailureReopenTheEncoder) {
  AvcPackEncoder encoder(path_);
  ASSERT_EQ(encoder.Open(64, 64, 85), PluginStatus::kOk);
  std::vector<std::uint8_t> pixels(64 * 64 * 4), output(1024);
  int length = 0;
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(Since().opens, 1);

  encoder.RequestKeyFrame();
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  // By the end of this Encode the old handle is closed and a second one opened.
  EXPECT_EQ(Since().opens, 2);
  EXPECT_EQ(Since().closes, 1);
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  // The request counts once: the next frame uses the same handle.
  EXPECT_EQ(Since().opens, 2);

  fail_next_();
  EXPECT_NE(encoder.Encode(pixels, output, length), 0);
  // A failed frame must not leave the length of the frame before.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(encoder.Encode(pixels, output, length), 0);
  // After the failure the caller only encodes again; the third open happens without a call to
  // Open().
  EXPECT_EQ(Since().opens, 3);
  EXPECT_EQ(Since().bad_closes, 0);
}

}  // namespace
}  // namespace velmora::platform
