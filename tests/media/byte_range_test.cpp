/*
 * Checks how a Range header and a file size become a whole-file answer, one part, or an
 * unsatisfiable range. A single table drives the parser; a header with another unit or with
 * several ranges falls back to the whole file, while a malformed or out-of-file single range is
 * unsatisfiable.
 */
#include "platform/webling/byte_range.h"

#include <gtest/gtest.h>

namespace velmora::platform::webling {
namespace {

using Kind = ByteRangeRequest::Kind;

// Both first and last are inclusive, and they count only when kind is kPart.
struct RangeCase {
  const char* header;
  uint64_t size;
  Kind kind;
  uint64_t first;
  uint64_t last;
};

TEST(ByteRangeTest, ReadsOneRangeAgainstTheFileSize) {
  // A suffix counts back from the end: -50 of 1000 bytes starts at 1000 - 50 = 950 and ends at
  // 999. The last row lies above 2^32, so positions held in 32 bits would fail it.
  const RangeCase cases[] = {
      {"", 1000, Kind::kWhole, 0, 0},
      {"bytes=100-199", 1000, Kind::kPart, 100, 199},
      {"bytes=-50", 1000, Kind::kPart, 950, 999},
      {"bytes=100-", 1000, Kind::kPart, 100, 999},
      {"Bytes= 0-0", 1000, Kind::kPart, 0, 0},
      {"bytes=990-5000", 1000, Kind::kPart, 990, 999},  // end cut to the file
      {"bytes=-5000", 1000, Kind::kPart, 0, 999},       // suffix longer than the file
      {"bytes=1000-", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=1000-1001", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=200-100", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=-0", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=-", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=x-5", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=99999999999999999999999-", 1000, Kind::kUnsatisfiable, 0, 0},  // beyond 64 bits
      {"bytes=0-99999999999999999999999", 1000, Kind::kPart, 0, 999},
      {"bytes=0-18446744073709551615", 1000, Kind::kPart, 0, 999},
      {"bytes=-99999999999999999999999", 1000, Kind::kPart, 0, 999},
      {"bytes= 3 - 5 ", 1000, Kind::kPart, 3, 5},
      {"bytes=0-", 0, Kind::kUnsatisfiable, 0, 0},  // empty file
      {"bytes=0-1,5-6", 1000, Kind::kWhole, 0, 0},  // several ranges: whole file
      {"items=0-1", 1000, Kind::kWhole, 0, 0},
      {"bytes=5368709115-", 5368709120ull, Kind::kPart, 5368709115ull, 5368709119ull},
  };
  for (const auto& c : cases) {
    // The rows share the same checks, so the header is what identifies a failing one.
    SCOPED_TRACE(c.header);
    const ByteRangeRequest range = ParseByteRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind);
    if (c.kind == Kind::kPart) {
      EXPECT_EQ(range.first, c.first);
      EXPECT_EQ(range.last, c.last);
    }
  }
}

}  // namespace
}  // namespace velmora::platform::webling
