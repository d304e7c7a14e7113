// The socket of one framed connection, with a send lock (whole frames never interleave on the
// wire), a receive lock (one reader at a time) and a peek buffer that lets the reader look at
// bytes before consuming them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/thread/recursive_mutex.hpp>

#include "platform/core/clock.h"

class SocketHolder {
 public:
  // Flag for Recv: look at the bytes without consuming them.
  static constexpr int kPeek = 0x1;
  // How long SendAll and Recv keep trying to move all the bytes.
  static constexpr int kTransferLimitMs = 5000;

  SocketHolder() = default;
  ~SocketHolder();
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;

  void SetClock(velmora::platform::Clock* clock) { clock_ = clock; }

  int Handle() const { return fd_.load(std::memory_order_acquire); }
  bool HasSocket() const { return Handle() >= 0; }
  // Takes over a connected socket; the peek buffer starts empty.
  void Adopt(int fd);

  // Sends every byte (MSG_NOSIGNAL added). Returns the length, or -1 with errno set (ETIMEDOUT
  // when the bytes could not all go out within kTransferLimitMs).
  int SendAll(const void* data, size_t length, int flags = 0);
  // Places up to `length` bytes in the buffer: the number placed, 0 when the peer closed, -1 on
  // error (errno set). With keep_going it waits for the rest, up to kTransferLimitMs between the
  // start and the last byte; a short count means the time ran out.
  long Recv(void* buffer, size_t length, int flags, bool keep_going);
  long RecvAll(void* buffer, size_t length) { return Recv(buffer, length, 0, true); }

  // Wakes a thread blocked on the socket; the socket stays open.
  void Shutdown();
  // Shuts the socket down, then closes it under both locks.
  void Close();

  boost::recursive_mutex& ReceiveLock() { return recv_lock_; }

 private:
  long ElapsedMs(velmora::platform::Clock::TimePoint start) const;

  velmora::platform::Clock* clock_ = &velmora::platform::RealClock::Instance();
  std::atomic<int> fd_{-1};
  boost::recursive_mutex send_lock_;
  boost::recursive_mutex recv_lock_;
  std::vector<uint8_t> peek_;
};
