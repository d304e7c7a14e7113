// The one byte range a request asks for, from its Range header and the file's size.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::platform::webling {

struct ByteRangeRequest {
  enum class Kind {
    kWhole,          // no usable Range header (absent, another unit, or several ranges): 200
    kPart,           // one satisfiable range: 206 with first..last
    kUnsatisfiable,  // 416
  };
  Kind kind = Kind::kWhole;
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive
};

// Reads "bytes=a-b", "bytes=a-" or "bytes=-n". Several ranges are answered with the whole file, as
// HTTP allows; a range starting at or beyond the end (or any range of an empty file) is
// unsatisfiable; an end beyond the file is cut to its last byte.
ByteRangeRequest ParseByteRange(std::string_view header, uint64_t size);

}  // namespace velmora::platform::webling
