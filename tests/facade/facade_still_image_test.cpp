// Projecting a still JPEG file through the facade: the file's picture reaches the receiver, the
// screen is not cleared, and a second still-image start keeps the image connection.
#include <turbojpeg.h>

#include <fstream>

#include "platform/capture/synthetic_frame_source.h"
#include "tests/facade/facade_fixture.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// A solid-colour JPEG file.
std::string WriteJpeg(const std::filesystem::path& path, int width, int height, uint8_t r,
                      uint8_t g, uint8_t b) {
  // Widening the first factor makes the whole product size_t, so it cannot overflow int.
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A null buffer with size 0 makes TurboJPEG allocate the output, which must be released with
  // tjFree. Pitch 0 means rows without padding. Full chroma resolution and quality 100 keep the
  // colour close to the one given.
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_444, 100, 0);
  // The unnamed stream closes with this statement, so the file is complete before its path is
  // returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(jpeg), long(size));
  tjFree(jpeg);
  tjDestroy(handle);
  return path.string();
}

class StillImageTest : public FacadeTest {
 protected:
  void SetUp() override {
    StartReceiver();
    MakeFacade();
    // The capture size the negotiation asks about; the frames come from the file.
    facade->SetCaptureFactory(
        [] { return std::make_unique<platform::SyntheticFrameSource>(640, 480); });
    ASSERT_EQ(Login(), 0);
  }
  TempDir dir;
};

TEST_F(StillImageTest, FilePictureArrivesWithoutClearingAndKeepsTheConnection) {
  const std::string red = WriteJpeg(dir.path() / "red.jpg", 64, 48, 250, 0, 0);
  const size_t from = FrameCount();
  ASSERT_EQ(facade->PlayImageFile(red, PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  // The filter includes the clear-screen command so that its absence is really tested. Codes that
  // are not in the filter do not show up in the result.
  EXPECT_EQ(Commands(from, {wire::kCheckNcc, wire::kStartPlayAckImage, wire::kSetFrameBuffer,
                            wire::kClearScreen}),
            (std::vector<int>{wire::kCheckNcc, wire::kStartPlayAckImage, wire::kSetFrameBuffer}));
  ASSERT_TRUE(image->WaitFor(
      [&] {
        // The pixel (320, 240) lies outside 64 x 48, so it turns red only if the picture was
        // enlarged or moved there. The limits leave room for JPEG loss.
        const receiver::Bgrx p = image->CanvasCopy().Pixel(320, 240);
        return p.r > 200 && p.g < 40 && p.b < 40;
      },
      10s))
      << "blocks " << image->BlockCount();
  const int socket = facade->GetIBClient().GetSocket();
  const std::string blue = WriteJpeg(dir.path() / "blue.jpg", 64, 48, 0, 0, 250);
  ASSERT_EQ(facade->PlayImageFile(blue, PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  EXPECT_EQ(facade->GetIBClient().GetSocket(), socket)
      << "a still-image start keeps the connection";
  EXPECT_TRUE(image->WaitFor(
      [&] {
        const receiver::Bgrx p = image->CanvasCopy().Pixel(320, 240);
        // The first picture has almost no blue, so it cannot meet this condition while the second
        // is still on its way.
        return p.b > 200 && p.r < 40;
      },
      10s));
  EXPECT_EQ(facade->StopPlayImage(), 1);
}

TEST_F(StillImageTest, MissingFileIsNamedInTheError) {
  const std::string missing = (dir.path() / "missing.jpg").string();
  EXPECT_EQ(facade->PlayImageFile(missing, PLAY_POSITION_FULL), SDK_E_FILE_NOT_FOUND);
  EXPECT_NE(facade->GetErrorText().find(missing), std::string::npos) << facade->GetErrorText();
  // A missing file must leave the facade logged in and idle, not in a half-started projection.
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);
}

}  // namespace
}  // namespace velmora::testing
