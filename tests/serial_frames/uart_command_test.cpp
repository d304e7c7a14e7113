// Serial commands reach the receiver as the name of a value request.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "app/serial_frames/serial_command_frame.h"
#include "tests/facade/facade_fixture.h"

namespace velmora::testing {
namespace {

// Keeps formatted log lines in memory. The mutex allows lines to be written on one thread while
// the test reads them on another.
class LineLogger : public Logger {
 public:
  LineLogger() { Open(nullptr, LOG_DEBUG, false); }
  void WriteLine(std::FILE*, int, const char* format, va_list args) override {
    char text[512];
    // The size argument cuts a longer line to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
  }
  // Returns a copy made under the lock, so the caller can index it while further lines arrive.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Fills the frame with zero bytes up to the fixed name size, which is what the receiver is
// expected to get.
Bytes Padded(Bytes frame) {
  frame.resize(app::kSerialNameSize, 0);
  return frame;
}

class UartCommandTest : public FacadeTest {};

TEST_F(UartCommandTest, TheFramePaddedToThirtyTwoBytesIsTheRequestName) {
  StartReceiver();
  ASSERT_EQ(Login(), 0);
  LineLogger log;
  struct Case {
    int count;
    uint8_t data, command;
    Bytes frame;
    const char* hex;
  };
  const Case cases[] = {
      // The data byte is ignored without a count.
      {0, 0x77, 0x01, {0x06, 0xA0, 0x24, 0x31, 0x01, 0xFE, 0x06, 0x5A}, "06 A0 24 31 01 FE 06 5A "},
      // A zero data byte does not cut the frame: all 32 bytes travel.
      {1,
       0x00,
       0x09,
       {0x07, 0xA0, 0x24, 0x31, 0x09, 0xF6, 0x07, 0x00, 0x5B},
       "07 A0 24 31 09 F6 07 00 5B "},
  };
  for (const Case& c : cases) {
    // Counted before sending, so the wait below looks for a new frame and does not accept the one
    // from the previous row.
    const size_t before = receiver->CountFrames(wire::kGetValue);
    app::SendUartCommand(*facade, &log, c.count, c.data, c.command);
    const auto frame = receiver->WaitForFrame(wire::kGetValue, 5000, before);
    ASSERT_TRUE(frame.has_value()) << c.hex;
    EXPECT_EQ(frame->payload, Padded(c.frame)) << c.hex;
    const std::vector<std::string> lines = log.Lines();
    // Guards the index size() - 2 below, which would wrap around with fewer than two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("sned ")) << lines[lines.size() - 2];
    // The hex text ends in a space and another one precedes the bracket, hence two spaces in the
    // logged line.
    EXPECT_TRUE(lines.back().starts_with(std::string("UART Packet: ") + c.hex + " ["))
        << lines.back();
  }
}

TEST_F(UartCommandTest, AFrameThatCannotFitIsNotSentAndIsLogged) {
  StartReceiver();
  ASSERT_EQ(Login(), 0);
  LineLogger log;
  // A frame has 8 bytes besides its data, so 25 data bytes would need 33 and the name holds 32.
  // The negative count below is refused in the same way.
  app::SendUartCommand(*facade, &log, 25, 0x01, 0x09);
  app::SendUartCommand(*facade, &log, -1, 0x01, 0x09);
  // A frame sent afterwards is the first value request the receiver sees.
  app::SendUartCommand(*facade, &log, 0, 0, 0x35);
  // No starting count is given, so a frame sent by either refused call would be found first and
  // fail the payload check.
  const auto frame = receiver->WaitForFrame(wire::kGetValue, 5000);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->payload, Padded({0x06, 0xA0, 0x24, 0x31, 0x35, 0xCA, 0x06, 0x5A}));
  const std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("25 data bytes do not fit"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("-1 data bytes do not fit"), std::string::npos) << lines[1];
}

// The client never connects, so the request cannot succeed. The call must still return normally
// and log the packet it built.
TEST(UartCommand, WithoutAConnectionTheFailedRequestIsIgnored) {
  JXSClient client;
  LineLogger log;
  app::SendUartCommand(client, &log, 1, 0, 0x09);
  EXPECT_TRUE(log.Lines().back().starts_with("UART Packet: 07 A0 24 31 09 F6 07 00 5B  ["));
}

}  // namespace
}  // namespace velmora::testing
