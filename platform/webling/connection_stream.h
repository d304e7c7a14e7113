// One client connection of the media server as the stream cpp-httplib reads requests from and
// writes answers to: buffered reads and every wait bounded by a time-out.
#pragma once

#include <chrono>

#include <httplib.h>

namespace velmora::platform::webling {

class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int socket, std::chrono::milliseconds read_timeout,
                   std::chrono::milliseconds write_timeout);

  // True when a request byte is buffered or arrives within idle_timeout.
  bool WaitForRequest(std::chrono::milliseconds idle_timeout) const;

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return socket_; }

 private:
  bool PollFor(short events, std::chrono::milliseconds timeout) const;

  int socket_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  char buffer_[4096];
  size_t buffered_begin_ = 0;
  size_t buffered_end_ = 0;
};

}  // namespace velmora::platform::webling
