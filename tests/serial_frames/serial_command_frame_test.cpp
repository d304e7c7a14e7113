/*
 * Checks the bytes BuildSerialCommandFrame produces, from fixed examples through every command
 * without data to the size limit. The first byte is 6 plus the number of data bytes and is
 * repeated after the command and its complement; the data and a checksum follow. Input that cannot
 * form a frame gives an empty vector.
 */
#include "app/serial_frames/serial_command_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::app {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SerialCommandFrame, TheProgramsFramesByteByByte) {
  const uint8_t zero = 0;
  struct Case {
    uint8_t command;
    Bytes data;
    Bytes frame;
  };
  const Case cases[] = {
      {0x01, {}, {0x06, 0xA0, 0x24, 0x31, 0x01, 0xFE, 0x06, 0x5A}},
      {0x02, {}, {0x06, 0xA0, 0x24, 0x31, 0x02, 0xFD, 0x06, 0x5A}},
      {0x09, {zero}, {0x07, 0xA0, 0x24, 0x31, 0x09, 0xF6, 0x07, 0x00, 0x5B}},
      {0x35, {}, {0x06, 0xA0, 0x24, 0x31, 0x35, 0xCA, 0x06, 0x5A}},
      // Several data bytes; the checksum wraps: 0x55 + 0x10 + 0xEF + 0x08 + 0xFF + 0x80 = 0x2DB.
      {0x10, {0xFF, 0x80}, {0x08, 0xA0, 0x24, 0x31, 0x10, 0xEF, 0x08, 0xFF, 0x80, 0xDB}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildSerialCommandFrame(c.command, c.data.data(), c.data.size()), c.frame)
        << int(c.command);
  }
}

// The command and its complement cancel out to 0xFF, so the sum is 0x55 + 0xFF + 0x06 = 0x15A,
// whose low byte is 0x5A.
TEST(SerialCommandFrame, WithoutDataTheChecksumIsAlways5A) {
  // The counter is an int because a uint8_t could never exceed 0xFF and the loop would not end.
  for (int command = 0; command <= 0xFF; ++command) {
    const Bytes frame = BuildSerialCommandFrame(static_cast<uint8_t>(command), nullptr, 0);
    ASSERT_EQ(frame.size(), 8u);
    EXPECT_EQ(frame[7], 0x5A) << command;
  }
}

TEST(SerialCommandFrame, AFrameMustFitTheValueRequestName) {
  // One byte more than the limit, so the same buffer serves the largest frame that fits and the
  // first that does not.
  const Bytes data(kMaxSerialDataBytes + 1, 0x11);
  const Bytes largest = BuildSerialCommandFrame(0x09, data.data(), kMaxSerialDataBytes);
  ASSERT_EQ(largest.size(), kSerialNameSize);
  EXPECT_EQ(largest[0], kSerialNameSize - 2);
  EXPECT_TRUE(BuildSerialCommandFrame(0x09, data.data(), data.size()).empty());
  // A null pointer with a nonzero length is refused instead of being read.
  EXPECT_TRUE(BuildSerialCommandFrame(0x09, nullptr, 1).empty());
}

}  // namespace
}  // namespace velmora::app
