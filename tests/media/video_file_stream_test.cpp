// VideoFileStream over the real Webling plug-in: the shared server's reference count through
// sequences of initialise, start, stop and shutdown.
#include "JXSClientSDK/JXSClientMedia/VideoFileStream.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/media/http_test_client.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::testing::FreeLoopbackPort;
using velmora::testing::SendRequest;

enum class Op { kInit, kInitTranscode, kStart, kStop, kShutdown };
// kUnchecked skips the connection probe; the other two state whether the port must accept
// connections after the step.
enum class Serving { kUnchecked, kNo, kYes };

// One call and what must hold right after it: code is both the return value and the stored error
// code, ref_count the shared count.
struct Step {
  Op op;
  int code;
  int ref_count;
  Serving serving = Serving::kUnchecked;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// Opens and drops a connection without sending a request, so it proves that something listens on
// the port, not that it serves files.
bool ServerAnswers(uint16_t port) {
  const int fd = velmora::testing::ConnectLoopback(port);
  if (fd >= 0)
    ::close(fd);
  return fd >= 0;
}

class VideoFileStreamTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the variable is set before any of its streams
  // exist. The last argument replaces a value that is already there.
  static void SetUpTestSuite() { setenv("VELMORA_WEBLING_BIND", "127.0.0.1", 1); }

  // The unnamed stream is closed at the end of its statement, so the content is written out before
  // the path is handed on.
  std::string WriteFile(const std::string& name) {
    const auto path = dir_.path() / name;
    std::ofstream(path) << "media bytes";
    return path.string();
  }

  velmora::testing::TempDir dir_;
};

// In the first sequence two Initialize calls raise the count to 2, Start leaves it there, the
// first Stop lowers it to 1 and a second Stop changes nothing. Shutdown at 1 returns an error and
// the server keeps answering, yet Start is refused until another Initialize, which leaves the
// count at 1. Only after the next Start and Stop bring it to 0 does Shutdown close the server.
TEST_F(VideoFileStreamTest, SharesOneServerThroughTheReferenceCount) {
  const Sequence sequences[] = {
      {"a second Initialize only counts; Shutdown while counted leaves the server running",
       {{Op::kInit, 0, 1, Serving::kYes},
        {Op::kInit, 0, 2, Serving::kYes},
        {Op::kStart, 0, 2},
        {Op::kStop, 0, 1},
        {Op::kStop, 0, 1},
        {Op::kShutdown, SDK_E_WBLT_DISABLED, 1, Serving::kYes},
        {Op::kStart, SDK_E_WBL_NOT_RUNNING, 1},
        {Op::kInit, 0, 1, Serving::kYes},
        {Op::kStart, 0, 1},
        {Op::kStop, 0, 0},
        {Op::kShutdown, 0, 0, Serving::kNo}}},
      {"an Initialize after the count reached zero restarts the server",
       {{Op::kInit, 0, 1, Serving::kYes},
        {Op::kStart, 0, 1},
        {Op::kStop, 0, 0, Serving::kYes},
        {Op::kInit, 0, 1, Serving::kYes},
        {Op::kStart, 0, 1},
        {Op::kStop, 0, 0},
        {Op::kShutdown, 0, 0, Serving::kNo}}},
      {"transcoding is disabled, and refused while the plain server is in use",
       {{Op::kInitTranscode, SDK_E_WBLT_DISABLED, 0, Serving::kNo},
        {Op::kStart, SDK_E_WBL_NOT_RUNNING, 0},
        {Op::kInit, 0, 1, Serving::kYes},
        {Op::kInitTranscode, SDK_E_WBL_MULTIPLE, 1, Serving::kYes},
        {Op::kStart, 0, 1},
        {Op::kStop, 0, 0},
        {Op::kShutdown, 0, 0, Serving::kNo}}},
      {"start and stop before Initialize",
       {{Op::kStart, SDK_E_WBL_NOT_RUNNING, 0},
        {Op::kStop, SDK_E_WBL_NOT_RUNNING, 0},
        {Op::kShutdown, 0, 0, Serving::kNo}}},
  };
  const std::string file = WriteFile("clip.mp4");
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    const uint16_t port = FreeLoopbackPort();
    // The stream is new for each sequence but the count is static, so a sequence must end at 0 or
    // the next one starts from a wrong number.
    VideoFileStream stream;
    std::string url;
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      int code = 0;
      switch (step.op) {
        case Op::kInit:
          code = stream.Initialize(port, false);
          break;
        case Op::kInitTranscode:
          code = stream.Initialize(port, true);
          break;
        case Op::kStart:
          code = stream.Start(file, url);
          // A zero code alone would not show that the file can be fetched, so its content is read
          // through the returned URL.
          if (code == 0) {
            EXPECT_EQ(SendRequest(port, "GET", url).body, "media bytes");
          }
          break;
        case Op::kStop:
          code = stream.Stop(file);
          break;
        case Op::kShutdown:
          code = stream.Shutdown();
          break;
      }
      EXPECT_EQ(code, step.code) << stream.GetErrorText();
      // This holds for successful steps too: a success must clear the code left by an earlier
      // failure.
      EXPECT_EQ(stream.GetErrorCode(), step.code);
      EXPECT_EQ(VideoFileStream::RefCount(), step.ref_count);
      if (step.serving != Serving::kUnchecked) {
        EXPECT_EQ(ServerAnswers(port), step.serving == Serving::kYes);
      }
    }
  }
}

// A second Start on a stream that already serves a file succeeds without replacing it.
TEST_F(VideoFileStreamTest, StartTwiceKeepsTheFirstFileAndLeavesTheOutputAlone) {
  const uint16_t port = FreeLoopbackPort();
  VideoFileStream stream;
  ASSERT_EQ(stream.Initialize(port, false), 0) << stream.GetErrorText();
  std::string first_url;
  ASSERT_EQ(stream.Start(WriteFile("first.mp4"), first_url), 0);
  // The marker text shows whether Start wrote to its output.
  std::string second_url = "untouched";
  EXPECT_EQ(stream.Start(WriteFile("second.mp4"), second_url), 0);
  EXPECT_EQ(second_url, "untouched");
  EXPECT_EQ(SendRequest(port, "GET", first_url).status, 200);

  // Start received a full path and Stop gets the bare file name; the 404 below confirms that this
  // was enough to withdraw the file.
  EXPECT_EQ(stream.Stop("first.mp4"), 0);
  EXPECT_EQ(SendRequest(port, "GET", first_url).status, 404);
  EXPECT_EQ(stream.Shutdown(), 0);
  EXPECT_EQ(VideoFileStream::RefCount(), 0);
}

TEST_F(VideoFileStreamTest, ReportsARegistrationFailureWithTheTranscodeFlag) {
  const uint16_t port = FreeLoopbackPort();
  VideoFileStream stream;
  ASSERT_EQ(stream.Initialize(port, false), 0);
  std::string url;
  EXPECT_EQ(stream.Start((dir_.path() / "missing.mp4").string(), url), SDK_E_WBL_REGISTER);
  // The leading 0 is the transcode flag given to Initialize, followed by the same code that Start
  // returned.
  EXPECT_EQ(stream.GetErrorDetail(),
            "bTranscode=0,wbl(t) err=" + std::to_string(SDK_E_WBL_REGISTER));
  // Nothing was started, so the count still holds the server.
  EXPECT_EQ(stream.Stop("missing.mp4"), 0);
  EXPECT_EQ(VideoFileStream::RefCount(), 1);
  // A real start and stop lowers the count from 1 to 0; with the count still at 1, Shutdown would
  // return an error and leave the server running.
  ASSERT_EQ(stream.Start(WriteFile("clip.mp4"), url), 0);
  ASSERT_EQ(stream.Stop("clip.mp4"), 0);
  EXPECT_EQ(stream.Shutdown(), 0);
}

TEST_F(VideoFileStreamTest, WithoutThePluginNothingStarts) {
  // The temporary folder is empty, so this path names no library and loading has to fail.
  VideoFileStream stream(dir_.path() / "libWebling.so");
  EXPECT_EQ(stream.Initialize(FreeLoopbackPort(), false), SDK_E_WBL_LOAD);
  EXPECT_EQ(VideoFileStream::RefCount(), 0);
  std::string url;
  // After the failed load, Start answers as it does before any Initialize.
  EXPECT_EQ(stream.Start(WriteFile("clip.mp4"), url), SDK_E_WBL_NOT_RUNNING);
}

}  // namespace
