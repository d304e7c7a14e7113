/*
 * Checks a media URL and fetches it with one HTTP client, first whole and then as a byte range.
 * ParseHttpUrl lets through only addresses starting with 127 and an explicit port. A failure ends
 * up in the error text of the result, beside whatever was fetched before it.
 */
#include "tools/test-receiver/media_fetcher.h"

#include <httplib.h>

namespace velmora::test_receiver {

namespace {

struct ParsedUrl {
  std::string host;
  int port = 0;
  std::string path;
};

// Reads up to `max_digits` decimal digits at `at`; false when there are none or too many.
bool ReadNumber(const std::string& text, size_t& at, size_t max_digits, int& value) {
  size_t digits = 0;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // The digit limit also keeps the value well inside an int: five digits give at most 99999.
    if (++digits > max_digits)
      return false;
    value = value * 10 + (text[at++] - '0');
  }
  return digits > 0;
}

// "http://a.b.c.d:port/path". Zero-padded address bytes are read as decimal, never as octal.
// (No std::regex: its locale cache races with the server's own in ThreadSanitizer builds.)
bool ParseHttpUrl(const std::string& url, ParsedUrl& out, std::string& error) {
  static const std::string kScheme = "http://";
  // Set in advance so that the early returns report it; success clears it.
  error = "not an http URL with an IPv4 address and a port";
  if (url.compare(0, kScheme.size(), kScheme) != 0)
    return false;
  size_t at = kScheme.size();
  int bytes[4];
  for (int i = 0; i < 4; ++i) {
    if (!ReadNumber(url, at, 3, bytes[i]) || bytes[i] > 255)
      return false;
    if (i < 3 && (at >= url.size() || url[at++] != '.'))
      return false;
  }
  if (at >= url.size() || url[at++] != ':' || !ReadNumber(url, at, 5, out.port) || out.port < 1 ||
      out.port > 65535 || at >= url.size() || url[at] != '/')
    return false;
  if (bytes[0] != 127) {
    error = "not a loopback address";
    return false;
  }
  error.clear();
  out.host = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
             std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
  out.path = url.substr(at);
  return true;
}

}  // namespace

MediaFetch FetchMedia(const std::string& url, ByteRange range) {
  MediaFetch fetch;
  fetch.url = url;
  ParsedUrl parsed;
  if (!ParseHttpUrl(url, parsed, fetch.error))
    return fetch;
  httplib::Client client(parsed.host, parsed.port);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  // The result tests true whenever a response arrived, so a 404 is recorded as a status, not as an
  // error.
  if (auto whole = client.Get(parsed.path)) {
    fetch.status = whole->status;
    fetch.body = whole->body;
  } else {
    fetch.error = "whole file: " + httplib::to_string(whole.error());
    return fetch;
  }
  // Both ends are included, so 1 and 8 ask for eight bytes.
  const httplib::Headers headers = {httplib::make_range_header(
      {{static_cast<ssize_t>(range.first), static_cast<ssize_t>(range.last)}})};
  if (auto part = client.Get(parsed.path, headers)) {
    fetch.range_status = part->status;
    fetch.range_body = part->body;
  } else {
    fetch.error = "range: " + httplib::to_string(part.error());
  }
  return fetch;
}

}  // namespace velmora::test_receiver
