/*
 * Passes 32-byte reports to DecodeProjectorStatus and checks both of its results: the bytes it
 * changes in ProjectorBytes and the update it returns. Report builds a valid report, Set puts the
 * shared bytes into a known state and Read takes them out for comparison. The second test starts
 * from a valid report and spoils one byte at a time, expecting no effect at all.
 */
#include "app/serial_frames/projector_status.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace velmora::app {
namespace {

using Value = std::array<uint8_t, 32>;

// A status report for `command` with first data byte `d`, as the projector sends it.
Value Report(uint8_t command, uint8_t d) {
  Value v{};
  // The command is followed by its complement, so the two add up to 0xFF: 0x80 is paired with
  // 0x7F. Bytes after the eighth stay zero.
  v = {0x07, 0xA0, 0x24, 0x31, command, static_cast<uint8_t>(0xFF - command), 0x07, d};
  return v;
}

// A plain snapshot of the three bytes, so one comparison also catches a byte that should have been
// left alone.
struct Bytes3 {
  uint8_t power_on, source_set, ready;
  bool operator==(const Bytes3&) const = default;
};

Bytes3 Read(const ProjectorBytes& b) {
  return {b.power_on.load(), b.source_set.load(), b.ready.load()};
}

void Set(ProjectorBytes& b, Bytes3 v) {
  b.power_on = v.power_on;
  b.source_set = v.source_set;
  b.ready = v.ready;
}

TEST(ProjectorStatus, EachReportSetsTheBytesAndTheStatusCode) {
  struct Case {
    const char* what;
    uint8_t command, d;
    bool pending;
    Bytes3 before, after;
    std::optional<int> status;
    bool forward, follow_up;
  };
  // Starting from all ones shows what a report clears, starting from zeros what it sets. "query,
  // off" turns {1, 1, 1} into {0, 1, 1}, so only power_on was written.
  const Bytes3 off{0, 0, 0}, all{1, 1, 1};
  // The pending flag decides the outcome of 0xA7 with data 7: when set, source_set and ready
  // become 1 and a follow-up is requested; when clear, the bytes stay as they were, yet status 1
  // is still returned and the event forwarded.
  const Case cases[] = {
      {"power-on answer, on", 0x01, 1, false, off, {1, 0, 0}, 5, true, false},
      {"power-on answer, data 0 keeps status 5", 0x01, 0, false, all, all, 5, true, false},
      {"power-off answer: nothing", 0x02, 1, false, off, off, std::nullopt, false, false},
      {"query, on", 0x35, 1, false, off, {1, 0, 0}, 4, true, false},
      {"query, off", 0x35, 0, false, all, {0, 1, 1}, 4, true, false},
      {"query, other data", 0x35, 5, false, all, all, 4, true, false},
      {"power state, on", 0x80, 1, false, off, {1, 0, 0}, 2, true, false},
      {"power state, off", 0x80, 0, false, all, {0, 1, 1}, 2, true, false},
      {"source set", 0x89, 0, false, off, {0, 1, 0}, 3, true, false},
      {"source not set", 0x89, 3, false, all, {1, 0, 1}, 3, true, false},
      {"ready, power-on pending", 0xA7, 7, true, off, {0, 1, 1}, 1, true, true},
      {"ready, nothing pending", 0xA7, 7, false, off, off, 1, true, false},
      {"standby", 0xA7, 0x12, true, all, {0, 1, 1}, 1, true, false},
      {"not ready", 0xA7, 3, true, all, {1, 1, 0}, 1, true, false},
      {"unknown command", 0x44, 1, true, off, off, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    ProjectorBytes bytes;
    Set(bytes, c.before);
    const Value v = Report(c.command, c.d);
    const ProjectorStatusUpdate u = DecodeProjectorStatus(v.data(), c.pending, bytes);
    EXPECT_EQ(Read(bytes), c.after) << c.what;
    EXPECT_EQ(u.status_code, c.status) << c.what;
    EXPECT_EQ(u.forward_event, c.forward) << c.what;
    EXPECT_EQ(u.power_on_follow_up, c.follow_up) << c.what;
  }
}

TEST(ProjectorStatus, InvalidReportsChangeAndForwardNothing) {
  struct Case {
    const char* what;
    size_t index;
    uint8_t byte;
  };
  // Each row replaces one byte of a valid 0x80 report. In the last row the length byte is 7 and
  // 0xF9 is -7 as a signed byte, so they sum to 0.
  const Case cases[] = {
      {"lead byte", 1, 0xA1},
      {"first marker", 2, '%'},
      {"second marker", 3, '2'},
      {"command equal to its complement byte", 5, 0x80},
      {"length and data sum to 0", 7, 0xF9},
  };
  for (const Case& c : cases) {
    ProjectorBytes bytes;
    // Left intact, this report would set power_on and return status 2, so a missed check becomes
    // visible. The power-on flag is passed as pending too.
    Value v = Report(0x80, 1);
    v[c.index] = c.byte;
    const ProjectorStatusUpdate u = DecodeProjectorStatus(v.data(), true, bytes);
    EXPECT_FALSE(u.forward_event) << c.what;
    EXPECT_FALSE(u.status_code.has_value()) << c.what;
    EXPECT_EQ(bytes.power_on.load(), 0) << c.what;
  }
  // Command 0x01 with 0xFF: the two signed bytes 1 and -1 sum to 0.
  ProjectorBytes bytes;
  // The usual complement 0xFE is -2 as a signed byte, which gives a sum of -1 and is accepted; the
  // replacement below changes just that.
  Value v = Report(0x01, 1);
  v[5] = 0xFF;
  EXPECT_FALSE(DecodeProjectorStatus(v.data(), false, bytes).forward_event);
  EXPECT_EQ(bytes.power_on.load(), 0);
}

}  // namespace
}  // namespace velmora::app
