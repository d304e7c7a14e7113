/*
 * Checks the byte-level reading of device records and capability answers, and the version rules
 * that depend on them. Two helpers build raw buffers byte by byte, so the expected values rest on
 * byte offsets and not on the code under test. The record tests convert or read a DeviceRecord in
 * place, the capability test gives whole answers to DeviceCap::Parse, and the last test loads a
 * version and flag bytes into a client and asks its predicates.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "JXSClientSDK/JXPClient/CmdClient.h"

namespace {

// The ports at bytes 8 to 11 and the version at 88 and 89 are laid down high byte first. The bytes
// between are filled with set bits, so that a cleared bit or a zeroed byte shows up in the checks.
DeviceRecord RecordWithVersion(uint8_t high, uint8_t low) {
  DeviceRecord record;
  std::memset(&record, 0, sizeof record);
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  bytes[8] = 0x12;
  bytes[9] = 0x34;
  bytes[10] = 0x00;
  bytes[11] = 0x50;
  bytes[78] = 0xFF;
  // Nine bytes cover 79 to 87 and end right before the version at 88.
  std::memset(bytes + 79, 0xAA, 9);
  bytes[88] = high;
  bytes[89] = low;
  return record;
}

TEST(DeviceRecordTest, HostOrderConversionClearsFlagsOnlyForVersions294To297) {
  struct Case {
    uint8_t high, low;
    bool cleared;
  };
  // The versions are 293, 294, 295, 297 and 298, so both edges of the range are tried together
  // with the neighbour just outside each.
  for (const Case c : {Case{0x01, 0x25, false}, Case{0x01, 0x26, true}, Case{0x01, 0x27, true},
                       Case{0x01, 0x29, true}, Case{0x01, 0x2A, false}}) {
    DeviceRecord record = RecordWithVersion(c.high, c.low);
    ToDeviceRecordHostOrder(record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // A little-endian host would read the raw bytes 0x12 0x34 as 0x3412, so this holds there only
    // after the swap.
    EXPECT_EQ(record.control_port, 0x1234);
    EXPECT_EQ(record.image_port, 0x0050);
    EXPECT_EQ(bytes[88], c.high) << "version stays big-endian";
    // The two version bytes are not swapped by the conversion, so the value has to be put together
    // from them: 0x01 and 0x26 give 294.
    EXPECT_EQ(record.ProtocolVersion(), (c.high << 8) | c.low);
    // Only the top bit of byte 78 may go, 0xFF to 0x7F. For bytes 79 to 87 the first and the last
    // stand for the whole run.
    EXPECT_EQ(bytes[78], c.cleared ? 0x7F : 0xFF) << record.ProtocolVersion();
    EXPECT_EQ(bytes[79], c.cleared ? 0 : 0xAA) << record.ProtocolVersion();
    EXPECT_EQ(bytes[87], c.cleared ? 0 : 0xAA) << record.ProtocolVersion();
  }
}

TEST(DeviceRecordTest, TextsStopAtTheirFieldWhenThePeerLeftOutTheZero) {
  DeviceRecord record;
  // Leaves no zero byte anywhere in the record, so only the field sizes of 40, 22 and 30 can end
  // the texts.
  std::memset(&record, 'x', sizeof record);
  EXPECT_EQ(record.Name(), std::string(40, 'x'));
  EXPECT_EQ(record.Feature(), std::string(22, 'x'));
  EXPECT_EQ(record.SecondText(), std::string(30, 'x'));
  // Seven bytes are the six characters and their zero. The old 'x' bytes after it must not show up
  // in the name.
  std::memcpy(record.name, "Room 7", 7);
  EXPECT_EQ(record.Name(), "Room 7");
}

// Lays out a 41-byte head, a count and that many coding bytes, one kept byte, a count and 20 bytes
// per entry, then a 256-byte pattern block. CapAnswer(0, 0) is 41 + 1 + 1 + 1 + 256 = 300 bytes,
// and CapAnswer(3, 2) is 343.
std::vector<uint8_t> CapAnswer(uint8_t codings, uint8_t entries) {
  std::vector<uint8_t> answer(41, 0);
  answer[0] = 0x07;  // w = 1920
  answer[1] = 0x80;
  answer[2] = 0x04;  // h = 1080
  answer[3] = 0x38;
  answer[13] = 0x0F;
  answer[16] = 0x10;
  answer[18] = 0x01;
  answer.push_back(codings);
  for (uint8_t i = 0; i < codings; ++i)
    answer.push_back(i + 1);
  answer.push_back(0x55);
  answer.push_back(entries);
  answer.resize(answer.size() + 20u * entries, 0xEE);
  const char patterns[] = "*.mp4";
  answer.insert(answer.end(), patterns, patterns + sizeof patterns);
  // sizeof patterns is 6 because it counts the closing zero, so 250 more zeros complete the block.
  answer.resize(answer.size() + 256 - sizeof patterns, 0);
  return answer;
}

TEST(DeviceCapTest, ParsesEveryPartAndRejectsSizesThatDoNotAddUp) {
  const auto minimal = CapAnswer(0, 0);
  EXPECT_EQ(minimal.size(), 300u);
  DeviceCap cap;
  ASSERT_TRUE(cap.Parse(minimal));
  EXPECT_EQ(cap.head.w, 1920);
  EXPECT_EQ(cap.head.h, 1080);
  EXPECT_EQ(cap.head.fbf, 0x0F);
  EXPECT_EQ(cap.head.fbf2, 0x10);
  EXPECT_EQ(cap.MediaPatterns(), "*.mp4");

  const auto full = CapAnswer(3, 2);
  ASSERT_TRUE(cap.Parse(full));
  EXPECT_EQ(cap.codings, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(cap.kept_byte, 0x55);
  ASSERT_EQ(cap.entries.size(), 2u);
  // This is the last byte of the last entry. A stride or start that is one byte too far would read
  // the '*' of the patterns here.
  EXPECT_EQ(cap.entries[1][19], 0xEE);

  // The two counts fix the total size at 343 bytes, so both 342 and 344 must be refused.
  auto short_answer = full;
  short_answer.pop_back();
  EXPECT_FALSE(cap.Parse(short_answer));
  auto long_answer = full;
  long_answer.push_back(0);
  EXPECT_FALSE(cap.Parse(long_answer));
}

class CapabilityProbe : public CmdClient {
 public:
  // Runs while the object is still a CapabilityProbe. Once the base destructor has begun, virtual
  // calls no longer reach this class.
  ~CapabilityProbe() override { ShutdownClient(); }
};

TEST(CapabilityTest, PredicatesAtTheirBoundaryVersions) {
  CapabilityProbe client;
  struct Case {
    uint16_t version;
    uint8_t fbf, fbf2, fbf3;
    bool (CmdClient::*predicate)();
    bool expected;
    const char* what;
  };
  // Rows sit on both sides of a threshold. For HasFbfBit0, version 276 says no even with 0xFF, 277
  // says yes with no bits, and 279 goes by the bit itself. Keep both sides when a threshold moves.
  const Case cases[] = {
      {272, 0, 0, 0, &CmdClient::IsProtocolAbove272, false, "272 is not above 272"},
      {273, 0, 0, 0, &CmdClient::IsProtocolAbove272, true, "273 is above 272"},
      {276, 0xFF, 0, 0, &CmdClient::HasFbfBit0, false, "bits count only from 277"},
      {277, 0, 0, 0, &CmdClient::HasFbfBit0, true, "277 has bit 0 without bits"},
      {278, 0, 0, 0, &CmdClient::SupportsVideoDuration, true, "278 has duration"},
      {278, 0, 0, 0, &CmdClient::HasFbfBit1, true, "278 has bit 1"},
      {278, 0xFF, 0, 0, &CmdClient::SupportsSetFrameBuffer, false, "278 has no frame buffer"},
      {279, 0, 0, 0, &CmdClient::HasFbfBit0, false, "279 needs the bit"},
      {279, 0x01, 0, 0, &CmdClient::HasFbfBit0, true, "279 with the bit"},
      {279, 0x08, 0, 0, &CmdClient::SupportsSetFrameBuffer, true, "frame buffer bit"},
      {280, 0x08, 0x02, 0, &CmdClient::IsSetFrameBufferAllowed, true, "below 281 ignores fbf2"},
      {281, 0x08, 0x02, 0, &CmdClient::IsSetFrameBufferAllowed, false, "281 honours fbf2 bit 1"},
      {281, 0x08, 0x00, 0, &CmdClient::IsSetFrameBufferAllowed, true, "281 without fbf2 bit 1"},
      {279, 0, 0x04, 0, &CmdClient::Supports5MBBuffer, true, "5 MB buffer"},
      {279, 0, 0x10, 0, &CmdClient::SupportsH264, true, "H.264"},
      {278, 0, 0x10, 0, &CmdClient::SupportsH264, false, "H.264 needs 279"},
      {282, 0, 0, 0, &CmdClient::SupportsPreBuf, false, "pre-buffer above 282"},
      {283, 0, 0, 0, &CmdClient::SupportsPreBuf, true, "pre-buffer at 283"},
      {290, 0, 0, 0, &CmdClient::SupportsLoginEx, false, "LoginEx above 290"},
      {291, 0, 0, 0, &CmdClient::SupportsLoginEx, true, "LoginEx at 291"},
      {296, 0, 0, 0x01, &CmdClient::SupportsSenderCount, true, "296 counts senders"},
      {296, 0, 0, 0x01, &CmdClient::SupportsTouchEvent, false, "296 has no touch"},
      {296, 0, 0, 0x01, &CmdClient::HasFbf3Bit0, false, "fbf3 needs touch"},
      {298, 0, 0, 0x01, &CmdClient::HasFbf3Bit0, true, "298 with fbf3 bit 0"},
      {298, 0, 0, 0, &CmdClient::IsProtocolAbove298, false, "298 is not above 298"},
  };
  for (const Case& c : cases) {
    client.SetCapabilities(c.version, c.fbf, c.fbf2, c.fbf3);
    // The inner parentheses are required, since a call binds tighter than the .* operator.
    EXPECT_EQ((client.*c.predicate)(), c.expected) << c.what;
  }
}

}  // namespace
