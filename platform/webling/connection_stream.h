// One client connection of the media server as the stream cpp-httplib reads requests from and
// writes answers to: buffered reads, every wait bounded by a time-out, and one deadline for the
// whole of a request from its first byte, so a client that trickles bytes cannot hold a worker.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <httplib.h>

namespace velmora::platform::webling {

class ConnectionStream final : public httplib::Stream {
 public:
  enum class HeadResult { kReady, kClosed, kTimedOut, kTooLarge };

  // read_timeout bounds a whole request (head and body) from its first byte; write_timeout bounds
  // each wait for the peer to take more bytes.
  ConnectionStream(int socket, std::chrono::milliseconds read_timeout,
                   std::chrono::milliseconds write_timeout);

  // True when a request byte is buffered or arrives within idle_timeout.
  bool WaitForRequest(std::chrono::milliseconds idle_timeout) const;
  // Starts the request's deadline and buffers its head up to and including the empty line that
  // ends it (at most max_head_bytes). On kReady the head is rewritten by HideRangeHeader; the
  // library then reads it from the buffer.
  HeadResult ReadRequestHead(size_t max_head_bytes);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return socket_; }

 private:
  bool PollFor(short events, std::chrono::milliseconds timeout) const;
  // The wait allowed for the next read: read_timeout, cut to what is left of the request's.
  std::chrono::milliseconds ReadWait() const;
  // Appends what the socket has within ReadWait: bytes added, 0 when the peer closed, -1 on a
  // time-out or an error.
  ssize_t Fill();
  bool HasBuffered() const { return buffered_begin_ < buffer_.size(); }

  int socket_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  std::optional<std::chrono::steady_clock::time_point> request_deadline_;
  std::string buffer_;
  size_t buffered_begin_ = 0;
};

}  // namespace velmora::platform::webling
