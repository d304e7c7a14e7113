/*
 * Finds where a request head ends and rewrites its Range lines. Both functions work on raw bytes
 * line by line and keep no state; HideRangeHeader copies lines with their original endings, so
 * header names change or whole lines vanish and nothing else does.
 */
#include "platform/webling/request_head.h"

namespace velmora::platform::webling {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

}  // namespace

size_t RequestHeadEnd(std::string_view bytes) {
  // Lines may end in "\r\n" or a bare "\n", as the library accepts both.
  for (size_t newline = bytes.find('\n'); newline != std::string_view::npos;
       newline = bytes.find('\n', newline + 1)) {
    // In "GET / HTTP/1.1\r\n\r\n" the newline at 15 is followed by "\r\n" at 16 and 17, so the
    // result is 18.
    size_t next = newline + 1;
    if (next < bytes.size() && bytes[next] == '\r')
      ++next;
    if (next < bytes.size() && bytes[next] == '\n')
      return next + 1;
  }
  return std::string_view::npos;
}

std::string HideRangeHeader(std::string_view head) {
  std::string out;
  out.reserve(head.size() + 16);
  bool request_line = true;
  while (!head.empty()) {
    const size_t newline = head.find('\n');
    const size_t length = newline == std::string_view::npos ? head.size() : newline + 1;
    const std::string_view line = head.substr(0, length);
    head.remove_prefix(length);
    const size_t colon = line.find(':');
    // The request line is exempt because its target may contain a colon.
    if (!request_line && colon != std::string_view::npos) {
      const std::string_view name = line.substr(0, colon);
      if (EqualsNoCase(name, "Range")) {
        out += kClientRangeHeader;
        out += line.substr(colon);
        continue;
      }
      // A line the client sent under this name would otherwise pass for a renamed Range.
      if (EqualsNoCase(name, kClientRangeHeader))
        continue;
    }
    request_line = false;
    out += line;
  }
  return out;
}

}  // namespace velmora::platform::webling
