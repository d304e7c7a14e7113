// The SDK sample program as a user runs it, against the test receiver in this process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <future>
#include <string>

#include "tests/facade/facade_fixture.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

namespace velmora::testing {
namespace {

// An exit_code of -1 means there is no exit status to report: the pipe could not be opened, or the
// shell did not end by a normal exit. The tests expect 0 or 1, so such a run fails them.
struct SampleRun {
  int exit_code = -1;
  std::string output;
};

// Runs the sample with these arguments (and environment assignments before them) through the
// shell; standard error is part of the output.
SampleRun Sample(const std::string& environment, const std::string& arguments) {
  // The environment text comes straight before the program name, so "VELMORA_LOGIN_CODE=Wk3y"
  // becomes a shell assignment for this one command and "env -u NAME" works in the same place.
  // popen reads standard output alone, hence the 2>&1.
  const std::string command =
      environment + " " + VELMORA_SDK_SAMPLE_PROGRAM + " " + arguments + " 2>&1";
  SampleRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[512];
  // A line longer than 511 characters arrives in several pieces, which the appending joins again.
  // Reading to the end before pclose keeps the sample from blocking on a full pipe or writing to a
  // closed one.
  while (fgets(buffer, sizeof buffer, pipe))
    run.output += buffer;
  const int status = pclose(pipe);
  // WEXITSTATUS has a meaning only when WIFEXITED holds, so a death by signal is kept apart as -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class SdkSampleTest : public FacadeTest {
 protected:
  void SetUp() override {
    if (SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    StartReceiver();
  }
  // Only this receiver's ports: the sample's default ones may belong to another receiver on this
  // machine.
  std::string Target() {
    // The port is read at each call, because a test may start another receiver with its own
    // configuration. Call this after the last StartReceiver.
    return "--address 127.0.0.1 --control-port " + std::to_string(receiver->control_port()) +
           " --no-default-ports";
  }
};

// Each row breaks one rule of the command line and looks for a fragment of the message. The status
// must be exactly 1: a shell that cannot find the program gives 127, which a check for non-zero
// would accept.
TEST_F(SdkSampleTest, BadArgumentsAreClearErrors) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"", "say what to do"},
      {"project", "project needs --address"},
      {"project --address 1.2.3", "wants an IPv4 address"},
      {"project --address 127.0.0.1 --coding png", "unknown coding \"png\""},
      {"project --address 127.0.0.1 --position middle", "unknown position \"middle\""},
      {"project --address 127.0.0.1 --seconds 0", "--seconds wants a number"},
      {"list --discovery-ports 9-3", "--discovery-ports wants LOW-HIGH"},
      {"project --address 127.0.0.1 --code-file /nonexistent/code", "cannot read the login code"},
      {"project --address 127.0.0.1 --no-default-ports", "--no-default-ports needs --control-port"},
  };
  for (const auto& c : cases) {
    const SampleRun run = Sample("", c.arguments);
    EXPECT_EQ(run.exit_code, 1) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
  }
}

// Since the output includes standard error, the last check covers both streams.
TEST_F(SdkSampleTest, WrongCodeIsRefusedWithoutShowingIt) {
  const SampleRun run = Sample("VELMORA_LOGIN_CODE=Wk3y", "project " + Target());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("Login rejected"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Wk3y"), std::string::npos) << run.output;
}

// env -u removes a code that the test process may itself have inherited; with one present, the
// hint about giving a code would not be what is tested.
TEST_F(SdkSampleTest, WithoutACodeTheRejectionSaysHowToGiveOne) {
  const SampleRun run = Sample("env -u VELMORA_LOGIN_CODE", "project " + Target());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("Login rejected"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the receiver wants its login code: set"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("VELMORA_LOGIN_CODE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--code-file FILE"), std::string::npos) << run.output;
}

// A fallback is no error, so the exit status stays 0. It depends on the receiver's list: with {2}
// a jpeg request falls to lzo, with {2, 4} an h264 request falls to jpeg. A split position gets
// lzo even where the list is longer.
TEST_F(SdkSampleTest, ACodingNotUsedIsExplained) {
  const struct {
    std::vector<uint8_t> codings;
    const char* arguments;
    const char* says;
  } cases[] = {
      {{2, 4},
       "--position top-left --coding jpeg",
       "a split position is always sent in lzo: "
       "using lzo"},
      {{2, 4, 7},
       "--position bottom-right --coding h264",
       "a split position is always sent in "
       "lzo: using lzo"},
      {{2}, "--coding jpeg", "the receiver does not take jpeg: using lzo"},
      {{2, 4}, "--coding h264", "the receiver does not take h264: using jpeg"},
  };
  for (const auto& c : cases) {
    ReceiverConfig config = SmallReceiver();
    config.codings = c.codings;
    // Each row needs a receiver with its own codings, and it has to run before Target() reads the
    // port.
    StartReceiver(config);
    const SampleRun run = Sample("VELMORA_LOGIN_CODE=Zq7x",
                                 "project " + Target() + " " + c.arguments + " --seconds 1");
    EXPECT_EQ(run.exit_code, 0) << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
  }
}

TEST_F(SdkSampleTest, TheReceiverEndingTheProjectionIsANormalEnd) {
  // Sample blocks until the program ends, so it runs on another thread while this one sends the
  // stop event. If an assertion below fails, the future's destructor still waits for the sample to
  // finish.
  auto run = std::async(std::launch::async, [&] {
    return Sample("VELMORA_LOGIN_CODE=Zq7x", "project " + Target() + " --seconds 60");
  });
  // A first block shows that the projection is running, so the event ends a live projection and
  // not a login.
  ASSERT_TRUE(WaitUntil([&] { return image->BlockCount() > 0; }));
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopPlayImage, {PLAY_POSITION_FULL}));
  const SampleRun ended = run.get();
  EXPECT_EQ(ended.exit_code, 0) << ended.output;
  EXPECT_NE(ended.output.find("sample: the receiver stopped the projection"), std::string::npos)
      << ended.output;
  EXPECT_EQ(ended.output.find("state 0"), std::string::npos) << ended.output;
}

TEST_F(SdkSampleTest, ReceiverNamesReachTheTerminalEscaped) {
  ReceiverConfig config = SmallReceiver();
  // The name holds an escape sequence that sets a terminal's title (ESC ]0; up to BEL), then a
  // two-byte UTF-8 letter. The control bytes must come out as the visible text \x1B and \x07,
  // while the letter passes unchanged.
  config.name = "Room\x1B]0;owned\x07 \xC3\xA4";
  StartReceiver(config);
  const std::string port = std::to_string(receiver->discovery_port());
  // Equal low and high ports limit the search to this receiver.
  const SampleRun list =
      Sample("", "list --loopback --timeout 1 --discovery-ports " + port + "-" + port);
  EXPECT_EQ(list.exit_code, 0) << list.output;
  EXPECT_NE(list.output.find("Room\\x1B]0;owned\\x07 \xC3\xA4"), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find('\x1B'), std::string::npos);
  EXPECT_EQ(list.output.find('\x07'), std::string::npos);
}

TEST_F(SdkSampleTest, ListsThenProjectsAQuarterAndStops) {
  const std::string port = std::to_string(receiver->discovery_port());
  const SampleRun list =
      Sample("", "list --loopback --timeout 1 --discovery-ports " + port + "-" + port);
  EXPECT_EQ(list.exit_code, 0) << list.output;
  EXPECT_NE(list.output.find("Velmora Test Receiver"), std::string::npos) << list.output;

  const SampleRun run =
      Sample("VELMORA_LOGIN_CODE=Zq7x",
             "project " + Target() + " --position top-left --coding lzo --seconds 1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("projecting in lzo"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("sample: done"), std::string::npos) << run.output;
  EXPECT_GT(image->BlockCount(), 0u);
  const Bytes start = LastPayload(wire::kStartPlayAckImage);
  // Stops the test before start[0] would read from an empty payload.
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start[0], PLAY_POSITION_TOP_LEFT);
  // One stop frame: the sample ends its projection itself, and does so once.
  EXPECT_EQ(receiver->CountFrames(wire::kStopPlayImage), 1u);
}

}  // namespace
}  // namespace velmora::testing
