/*
 * Tests showing a JPEG file as a still frame: scaled to fit, centred on black, and handed to a
 * callback. The tests write small solid-colour JPEGs into a temporary directory, open a loader on
 * them, and check the copy of the frame that Record keeps. The order in each test matters: the
 * colour format is set before Open, and the number of bytes to copy before Start, since Start
 * delivers at once. The last test takes the same path through GrabbrPool.
 */
#include "JXSClientSDK/JXSClient/CIFLoader.h"

#include "JXSClientSDK/JXSClient/GrabbrPool.h"
#include "platform/picread/picread.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using velmora::testing::TempDir;

TEST(StillImageFitTest, ScalesDownToFitCentredAndNeverEnlarges) {
  struct Case {
    int iw, ih, w, h;
    StillImageFit fit;
  };
  // Each expected value lists the frame size, the drawn size and the offset. The smaller of the
  // two ratios decides: 1920 x 1200 into 1280 x 720 gives 0.667 and 0.6, so 1152 x 720 is drawn
  // and (1280 - 1152) / 2 = 64 columns stay free on each side. 640 x 480 already fits and is only
  // centred, at (320, 120).
  const Case cases[] = {
      {1920, 1200, 1280, 720, {1280, 720, 1152, 720, 64, 0}},
      {640, 480, 1280, 720, {1280, 720, 640, 480, 320, 120}},
      {4000, 3000, 1280, 720, {1280, 720, 959, 720, 160, 0}},  // single-precision ratio, truncated
      {1000, 100, 500, 500, {500, 500, 500, 50, 0, 225}},
      {640, 480, 0, 0, {0, 0, 0, 0, 0, 0}},  // no output size: nothing to draw into
      {0, 480, 1280, 720, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const StillImageFit fit = FitStillImage(c.iw, c.ih, c.w, c.h);
    EXPECT_EQ(fit.frame_width, c.fit.frame_width) << c.iw << "x" << c.ih;
    EXPECT_EQ(fit.frame_height, c.fit.frame_height) << c.iw << "x" << c.ih;
    EXPECT_EQ(fit.drawn_width, c.fit.drawn_width) << c.iw << "x" << c.ih;
    EXPECT_EQ(fit.drawn_height, c.fit.drawn_height) << c.iw << "x" << c.ih;
    EXPECT_EQ(fit.x, c.fit.x) << c.iw << "x" << c.ih;
    EXPECT_EQ(fit.y, c.fit.y) << c.iw << "x" << c.ih;
  }
}

// A test must set frame_bytes to the real size of the frame buffer before anything is delivered:
// Record copies that many bytes from pFrame, and with 0 it copies none.
struct Delivered {
  int calls = 0;
  IMAGE_BLOCK last;
  std::vector<uint8_t> frame;  // the whole frame buffer at delivery
  int frame_bytes = 0;
};

unsigned long Record(IMAGE_BLOCK* block, void* user_data) {
  auto* d = static_cast<Delivered*>(user_data);
  ++d->calls;
  d->last = *block;
  // The bytes are copied during the call, so later checks do not depend on what the loader does
  // with its buffer.
  d->frame.assign(block->pFrame, block->pFrame + d->frame_bytes);
  return 0;
}

class CIFLoaderTest : public ::testing::Test {
 protected:
  // A solid-colour JPEG file of the given size.
  std::string WriteJpeg(const std::string& name, int width, int height, uint8_t r, uint8_t g,
                        uint8_t b) {
    // Rows are packed without padding, which is what the pitch of 0 in the compress call means.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = r;
      rgb[i + 1] = g;
      rgb[i + 2] = b;
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Quality 100 without chroma subsampling keeps the colours close to the input, yet JPEG stays
    // lossy, so tests accept 250 and above for 255. The null buffer makes the library allocate the
    // output, which tjFree must release.
    EXPECT_EQ(tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_444,
                          100, 0),
              0);
    const auto path = dir_.path() / name;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(jpeg), long(size));
    tjFree(jpeg);
    tjDestroy(handle);
    return path.string();
  }

  void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  TempDir dir_;
};

TEST_F(CIFLoaderTest, PictureIsCentredOnExactBlackAndDeliveredOnStartAndRefresh) {
  const std::string path = WriteJpeg("wide.jpg", 64, 32, 255, 255, 255);
  CIFLoader loader(path);
  Delivered d;
  ASSERT_EQ(loader.Open(&Record, &d, 40, 40), 0);
  int row_pixels = 0, rows = 0;
  loader.GetFrameBufSize(row_pixels, rows);
  ASSERT_EQ(row_pixels, 40);
  ASSERT_EQ(rows, 40);
  d.frame_bytes = 40 * 40 * 4;
  ASSERT_TRUE(loader.Start());
  // A still picture has no further frames: it is delivered once inside Start, and the loader then
  // counts as paused.
  EXPECT_EQ(loader.GetStatus(), STATUS_PAUSED);
  ASSERT_EQ(d.calls, 1);
  EXPECT_EQ(d.last.refresh, 1);
  EXPECT_EQ(d.last.fsn, 1);
  EXPECT_EQ(d.last.ftot, 1);
  // Block corners are inclusive, so a width of 40 ends at 39.
  EXPECT_EQ(d.last.x2, 39);
  EXPECT_EQ(d.last.y2, 39);
  EXPECT_EQ(d.last.size, 40 * 40 * 4);
  EXPECT_EQ(d.last.outputFormat, COLOR_FORMAT_RGB32);
  // Drawn 40 x 20 at (0, 10): rows 0-9 and 30-39 are exactly black.
  for (int y = 0; y < 40; ++y) {
    // Looks at column 20 of each row, four bytes per pixel; row 10 begins at byte 1600 and its
    // pixel at 1680.
    const uint8_t* pixel = &d.frame[size_t(y) * 40 * 4 + 20 * 4];
    const bool inside = y >= 10 && y < 30;
    if (inside) {
      EXPECT_GE(pixel[0], 250) << "row " << y;
    } else {
      EXPECT_EQ(pixel[0] | pixel[1] | pixel[2] | pixel[3], 0) << "row " << y;
    }
  }
  // Pausing and resuming deliver nothing; only a refresh sends the picture again.
  loader.Pause();
  loader.Resume();
  EXPECT_EQ(d.calls, 1);
  loader.RefreshScreen();
  EXPECT_EQ(d.calls, 2);
}

TEST_F(CIFLoaderTest, SixteenBitOddWidthFillsPaddedRows) {
  const std::string path = WriteJpeg("small.jpg", 9, 9, 255, 0, 0);
  CIFLoader loader(path);
  loader.SetColorFormat(COLOR_FORMAT_RGB565);
  Delivered d;
  ASSERT_EQ(loader.Open(&Record, &d, 17, 9), 0);
  int row_pixels = 0, rows = 0;
  loader.GetFrameBufSize(row_pixels, rows);
  // 17 pixels of two bytes make 34 bytes, and the padded row has 36, which is 18 pixels. Offsets
  // below must therefore use 18 and not the visible width.
  EXPECT_EQ(row_pixels, 18);
  d.frame_bytes = 18 * 9 * 2;  // the last row's padding included: the buffer must hold it
  ASSERT_TRUE(loader.Start());
  EXPECT_EQ(d.last.outputFormat, COLOR_FORMAT_RGB565);
  // The 9-pixel picture starts at column (17 - 9) / 2 = 4, so column 8 is its middle and column 1
  // lies in the bar. Row 8 is the last row. The mask 0xF800 selects the five red bits.
  uint16_t centre, bar;
  std::memcpy(&centre, &d.frame[(size_t(8) * 18 + 8) * 2], 2);
  std::memcpy(&bar, &d.frame[(size_t(8) * 18 + 1) * 2], 2);
  EXPECT_EQ(centre & 0xF800, 0xF800);
  EXPECT_EQ(bar, 0);
}

TEST_F(CIFLoaderTest, ColourFormatFollowsBitCountAndFlag) {
  CIFLoader loader("unused.jpg");
  Delivered d;
  loader.SetColorFormat(COLOR_FORMAT_RGB565);
  loader.SetBitCount(32);
  const std::string path = WriteJpeg("p.jpg", 8, 8, 0, 0, 0);
  CIFLoader real(path);
  real.SetColorFormat(COLOR_FORMAT_RGB565);
  // The bit count is set after the 16-bit format and wins over it.
  real.SetBitCount(32);
  ASSERT_EQ(real.Open(&Record, &d, 8, 8), 0);
  d.frame_bytes = 8 * 8 * 4;
  real.Start();
  EXPECT_EQ(d.last.outputFormat, COLOR_FORMAT_RGB32);
  real.SetBitCount(16);
  real.Set16BitRGB(false);
  ASSERT_EQ(real.Open(&Record, &d, 8, 8), 0);
  // Must shrink from 256 to 128 bytes before Start, or Record would copy more than the 16-bit
  // frame holds.
  d.frame_bytes = 8 * 8 * 2;
  real.Start();
  EXPECT_EQ(d.last.outputFormat, COLOR_FORMAT_RGB555);
}

TEST_F(CIFLoaderTest, BadFilesAndMissingDecoderAreErrorCodes) {
  // Large enough that half of the file still contains the whole header, which the check further
  // down relies on.
  const std::string good = WriteJpeg("good.jpg", 512, 512, 10, 20, 30);
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string truncated = (dir_.path() / "truncated.jpg").string();
  WriteBytes(truncated, bytes.substr(0, bytes.size() / 2));
  const std::string garbage = (dir_.path() / "garbage.jpg").string();
  WriteBytes(garbage, "this is not a picture at all");
  const std::string empty = (dir_.path() / "empty.jpg").string();
  WriteBytes(empty, "");

  struct Case {
    std::string path;
    int width, height;
  };
  const Case cases[] = {{(dir_.path() / "missing.jpg").string(), 64, 64},
                        {truncated, 64, 64},
                        {garbage, 64, 64},
                        {empty, 64, 64},
                        {good, 0, 0}};
  for (const auto& c : cases) {
    CIFLoader loader(c.path);
    Delivered d;
    EXPECT_LT(loader.Open(&Record, &d, c.width, c.height), 0) << c.path;
    // Both start at -1, so a 0 afterwards was really written by GetFrameBufSize.
    int row_pixels = -1, rows = -1;
    loader.GetFrameBufSize(row_pixels, rows);
    EXPECT_EQ(rows, 0) << c.path << ": nothing allocated";
    EXPECT_FALSE(loader.Start()) << c.path;
    EXPECT_EQ(d.calls, 0) << c.path;
  }

  // The header of a cut file is whole: it fails in the decoding itself.
  int w = 0, h = 0;
  velmora::platform::SharedLibrary decoder(velmora::platform::PluginPath("PicRead"));
  // The function lives in the loaded library, so decoder has to stay in scope until the call is
  // done.
  auto* get_header = decoder.Symbol<GetJpegHeaderFn>("GetJpegHeader");
  ASSERT_NE(get_header, nullptr);
  EXPECT_EQ(get_header(&w, &h, truncated.c_str()), 0);
  EXPECT_EQ(w, 512);

  // The picture itself is good, but no library was written at this path, so the error can only be
  // about the decoder.
  CIFLoader no_decoder(good, dir_.path() / "libPicRead.so");
  Delivered d;
  EXPECT_EQ(no_decoder.Open(&Record, &d, 64, 64), CIFLOADER_E_DECODER_LIBRARY);
}

TEST_F(CIFLoaderTest, PoolShowsTheStillImageOnStartAndOnRefreshWhilePaused) {
  const std::string path = WriteJpeg("pool.jpg", 32, 32, 255, 0, 0);
  GrabbrPool pool(&Record);
  Delivered d;
  d.frame_bytes = 64 * 48 * 4;
  // No real client object exists here: the address of d merely identifies the client in the pool
  // calls, and the test never uses it as an IBClient.
  IBClient* client = reinterpret_cast<IBClient*>(&d);
  pool.SetImageFile(client, path);
  ASSERT_EQ(pool.Open(client, &d, 64, 48), 0);
  int w = 0, h = 0;
  pool.GetFrameBufSize(client, w, h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  ASSERT_TRUE(pool.Start(client));
  EXPECT_EQ(d.calls, 1);
  // The 32 x 32 picture is drawn at (16, 8), so (32, 24) is its centre. Red is the third byte of a
  // pixel: (24 * 64 + 32) * 4 + 2 = 6274.
  EXPECT_GE(d.frame[(size_t(24) * 64 + 32) * 4 + 2], 250);  // red byte of the centre
  pool.Pause(client);
  pool.RefreshScreen(client);
  EXPECT_EQ(d.calls, 2);
  pool.RemoveClient(client);

  // The same client is used again after its removal; a failed Open must leave nothing that Start
  // could show.
  pool.SetImageFile(client, (dir_.path() / "missing.jpg").string());
  EXPECT_LT(pool.Open(client, &d, 64, 48), 0);
  EXPECT_FALSE(pool.Start(client));
}

}  // namespace
