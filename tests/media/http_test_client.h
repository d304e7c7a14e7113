// Plain HTTP/1.1 exchanges with a server on 127.0.0.1, written byte for byte so that tests can send
// requests a client library would rewrite.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velmora::testing {

struct RawHttpResponse {
  int status = 0;                              // 0 when no status line arrived
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The header's value, "" when absent.
  std::string Header(const std::string& lower_case_name) const {
    const auto found = headers.find(lower_case_name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// Sends the request text as it is and reads the answer until the server closes the connection.
// `source`: the local address to connect from (another loopback address, say), or the default.
RawHttpResponse SendRawRequest(uint16_t port, const std::string& request,
                               const char* source = nullptr);
// "<method> <target> HTTP/1.1" with Host, Connection: close and the extra header lines.
RawHttpResponse SendRequest(uint16_t port, const std::string& method, const std::string& target,
                            const std::string& extra_headers = "", const char* source = nullptr);

// A port on 127.0.0.1 that was free a moment ago.
uint16_t FreeLoopbackPort();

// An open TCP connection to 127.0.0.1:port, from `source` when given (-1 when refused).
int ConnectLoopback(uint16_t port, const char* source = nullptr);

// A socket listening on 127.0.0.1:port while the object lives.
class LoopbackListener {
 public:
  explicit LoopbackListener(uint16_t port);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace velmora::testing
