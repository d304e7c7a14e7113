#include "tools/test-receiver/media_fetcher.h"

#include <httplib.h>

#include <regex>

namespace velmora::test_receiver {

namespace {

struct ParsedUrl {
  std::string host;
  int port = 0;
  std::string path;
};

// Zero-padded address bytes are read as decimal, never as octal.
bool ParseHttpUrl(const std::string& url, ParsedUrl& out, std::string& error) {
  static const std::regex pattern(
      R"(^http://(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}):(\d{1,5})(/.*)$)");
  std::smatch match;
  if (!std::regex_match(url, match, pattern)) {
    error = "not an http URL with an IPv4 address and a port";
    return false;
  }
  int bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = std::stoi(match[i + 1].str());
    if (bytes[i] > 255) {
      error = "address byte out of range";
      return false;
    }
  }
  if (bytes[0] != 127) {
    error = "not a loopback address";
    return false;
  }
  out.host = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
             std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
  out.port = std::stoi(match[5].str());
  out.path = match[6].str();
  if (out.port < 1 || out.port > 65535) {
    error = "port out of range";
    return false;
  }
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
  if (auto whole = client.Get(parsed.path)) {
    fetch.status = whole->status;
    fetch.body = whole->body;
  } else {
    fetch.error = "whole file: " + httplib::to_string(whole.error());
    return fetch;
  }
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
