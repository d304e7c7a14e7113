// Fetches the media URL a sender announces, as a receiver's player would: the whole file, then a
// byte range of it. Only loopback addresses are fetched.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::test_receiver {

struct MediaFetch {
  std::string url;
  std::string error;  // empty when both requests got an answer
  int status = -1;    // HTTP status of the whole-file request
  std::string body;
  int range_status = -1;  // HTTP status of the range request
  std::string range_body;
};

// The first and last byte (inclusive) asked for by the range request.
struct ByteRange {
  size_t first = 1;
  size_t last = 8;
};

// Parses "http://a.b.c.d:port/path", where the address bytes may be zero-padded (as "127.000.000.
// 001"). The host must be a loopback address.
MediaFetch FetchMedia(const std::string& url, ByteRange range);

}  // namespace velmora::test_receiver
