/*
 * Moves byte runs over one socket, retrying in short steps until the bytes are through or the time
 * limit has passed. SendAll and Recv each hold their own lock for the whole transfer, so one
 * sender and one receiver can work side by side. Adopt and Close take both locks, because they
 * change the descriptor and the peek buffer under those transfers.
 */
#include "JXSClientSDK/JXPClient/SocketHolder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "JXSClientSDK/JXPClient/TimedWait.h"
#include "platform/net/socket.h"

namespace net = velmora::platform;

namespace {
constexpr int kRetryMs = 5;
constexpr int kPollSliceMs = 30;
}  // namespace

SocketHolder::~SocketHolder() {
  Close();
}

void SocketHolder::Adopt(int fd) {
  std::scoped_lock lock(send_lock_, recv_lock_);
  peek_.clear();
  fd_.store(fd, std::memory_order_release);
}

long SocketHolder::ElapsedMs(velmora::platform::Clock::TimePoint start) const {
  return static_cast<long>((clock_->Now() - start).count());
}

// The limit runs from the start of the call and progress does not extend it. After -1, part of the
// data may already be on the wire.
int SocketHolder::SendAll(const void* data, size_t length, int flags) {
  std::lock_guard lock(send_lock_);
  const auto* bytes = static_cast<const uint8_t*>(data);
  const auto start = clock_->Now();
  size_t sent = 0;
  while (sent < length) {
    const long result = net::SendBytes(Handle(), bytes + sent, length - sent, flags | MSG_DONTWAIT);
    if (result > 0) {
      sent += static_cast<size_t>(result);
      continue;
    }
    if (result < 0 && result != -EAGAIN && result != -EWOULDBLOCK) {
      errno = static_cast<int>(-result);
      return -1;
    }
    if (ElapsedMs(start) >= kTransferLimitMs) {
      errno = ETIMEDOUT;
      return -1;
    }
    SleepMs(kRetryMs);
  }
  return static_cast<int>(length);
}

long SocketHolder::Recv(void* buffer, size_t length, int flags, bool keep_going) {
  std::lock_guard lock(recv_lock_);
  auto* out = static_cast<uint8_t*>(buffer);
  const bool peek = (flags & kPeek) != 0;
  if (peek_.size() >= length) {
    std::memcpy(out, peek_.data(), length);
    if (!peek)
      peek_.erase(peek_.begin(), peek_.begin() + static_cast<long>(length));
    return static_cast<long>(length);
  }
  // Peeked bytes are older than those on the socket, so they go first: with 4 peeked and 10
  // wanted, 6 are still to be read.
  size_t placed = peek_.size();
  if (placed)
    std::memcpy(out, peek_.data(), placed);
  if (!peek)
    peek_.clear();
  const auto start = clock_->Now();
  bool got_some = false;
  while (placed < length) {
    if (got_some && !keep_going)
      break;
    if (ElapsedMs(start) >= kTransferLimitMs)
      break;
    const int ready = net::WaitReadable(Handle(), kPollSliceMs);
    if (ready < 0) {
      errno = -ready;
      return -1;
    }
    if (ready == 0) {
      if (!HasSocket()) {
        errno = EBADF;
        return -1;
      }
      continue;
    }
    const long result = net::RecvBytes(Handle(), out + placed, length - placed, MSG_DONTWAIT);
    if (result == 0) {
      errno = 0;
      return 0;
    }
    if (result < 0) {
      if (result == -EAGAIN || result == -EWOULDBLOCK)
        continue;
      errno = static_cast<int>(-result);
      return -1;
    }
    // These bytes have left the kernel, so a peek must keep them for the next read.
    if (peek)
      peek_.insert(peek_.end(), out + placed, out + placed + result);
    placed += static_cast<size_t>(result);
    got_some = true;
  }
  return static_cast<long>(placed);
}

void SocketHolder::Shutdown() {
  const int fd = Handle();
  if (fd >= 0)
    net::ShutdownBoth(fd);
}

void SocketHolder::Close() {
  // Comes before the locks: a waiting Recv holds its lock, and the shutdown wakes it.
  Shutdown();
  std::scoped_lock lock(send_lock_, recv_lock_);
  // Leaves -1 behind, so a second Close closes nothing.
  const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
  if (fd >= 0)
    ::close(fd);
  peek_.clear();
}
