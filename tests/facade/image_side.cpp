/*
 * Plays the receiver's end of the image connection, so that tests can look at the picture a sender
 * produces. Attach passes each accepted connection to Serve, which sends the handshake, takes an
 * optional sender record, then reads blocks and acknowledges them until the stream ends. The
 * counters, the sender record and the canvas are shared with the test thread under mutex_, and
 * changed_ wakes whoever waits for them. The destructor sets stop_ and waits for active_ to reach
 * 0, because a running Serve still uses the object.
 */
#include "tests/facade/image_side.h"

#include <cstring>
#include <vector>

#include "tools/receiver-image/block_format.h"

namespace velmora::testing {
namespace {

// Reads the socket; bytes put back in front are read first.
class SocketSource : public receiver::ByteSource {
 public:
  SocketSource(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  // Replaces whatever is held, so it may be called only when the earlier bytes have been used up.
  void PutBack(const uint8_t* bytes, size_t length) { held_.assign(bytes, bytes + length); }
  bool ReadExact(std::span<uint8_t> destination) override {
    size_t placed = 0;
    while (placed < destination.size() && !held_.empty()) {
      destination[placed++] = held_.front();
      held_.erase(held_.begin());
    }
    while (placed < destination.size()) {
      if (stop_)
        return false;
      // The short wait limits how long a set stop_ can go unnoticed on a silent connection to
      // about 50 ms.
      const int ready = platform::WaitReadable(fd_, 50);
      if (ready < 0)
        return false;
      if (ready == 0)
        continue;
      const long got =
          platform::RecvBytes(fd_, destination.data() + placed, destination.size() - placed, 0);
      // Zero means the sender closed the connection. A part already read is then lost to the
      // caller.
      if (got <= 0)
        return false;
      placed += size_t(got);
    }
    return true;
  }

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  std::vector<uint8_t> held_;
};

}  // namespace

ImageSide::ImageSide(int width, int height)
    : width_(width), height_(height), canvas_(width, height) {}

ImageSide::~ImageSide() {
  stop_ = true;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return active_ == 0; });
}

void ImageSide::Attach(test_receiver::TestReceiver& receiver) {
  receiver.SetImageConnectionHandler([this](platform::Socket connection) {
    {
      std::lock_guard lock(mutex_);
      ++active_;
    }
    Serve(std::move(connection));
    {
      std::lock_guard lock(mutex_);
      --active_;
    }
    changed_.notify_all();
  });
}

void ImageSide::Serve(platform::Socket connection) {
  const int fd = connection.fd();
  const auto handshake = receiver::HandshakeBytes();
  platform::SendBytes(fd, handshake.data(), handshake.size(), 0);
  {
    std::lock_guard lock(mutex_);
    ++connections_;
    // Cleared for each connection, so a record from an earlier one is not taken for this one's.
    sender_id_.reset();
  }
  changed_.notify_all();
  SocketSource source(fd, stop_);
  std::array<uint8_t, 32> first{};
  // Eight bytes are enough to tell a sender record from the first block. If it is a block, they go
  // back so that the reader sees it whole.
  if (!source.ReadExact(std::span<uint8_t>(first.data(), 8)))
    return;
  if (std::memcmp(first.data(), "SenderId", 8) == 0) {
    if (!source.ReadExact(std::span<uint8_t>(first.data() + 8, 24)))
      return;
    std::lock_guard lock(mutex_);
    sender_id_ = first;
  } else {
    source.PutBack(first.data(), 8);
  }
  // Each connection starts on a black screen, as a receiver's does.
  receiver::ImageBlockReceiver reader(width_, height_);
  while (!stop_) {
    const receiver::BlockResult result = reader.ReadBlock(source);
    if (result.outcome == receiver::BlockOutcome::kEnded ||
        result.outcome == receiver::BlockOutcome::kStreamBroken)
      break;
    {
      std::lock_guard lock(mutex_);
      if (result.outcome == receiver::BlockOutcome::kPasted) {
        ++pasted_;
        // Copied at quiet moments only: a copy per block would cost more than the decoding.
        if (platform::WaitReadable(fd, 0) == 0)
          canvas_ = reader.canvas();
      } else {
        ++rejected_;
      }
    }
    changed_.notify_all();
    // Rejected blocks are acknowledged as well as pasted ones, so a bad block does not leave the
    // sender waiting.
    const auto ack = receiver::AckBytes(result.trailer.sequence);
    platform::SendBytes(fd, ack.data(), ack.size(), 0);
  }
  std::lock_guard lock(mutex_);
  // The quiet-moment rule may have skipped the last blocks, so the final picture is copied once
  // more at the end.
  canvas_ = reader.canvas();
}

size_t ImageSide::Connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

size_t ImageSide::PastedBlocks() {
  std::lock_guard lock(mutex_);
  return pasted_;
}

size_t ImageSide::RejectedBlocks() {
  std::lock_guard lock(mutex_);
  return rejected_;
}

std::optional<std::array<uint8_t, 32>> ImageSide::LastSenderId() {
  std::lock_guard lock(mutex_);
  return sender_id_;
}

receiver::Canvas ImageSide::CanvasCopy() {
  std::lock_guard lock(mutex_);
  return canvas_;
}

// done runs without the lock because the conditions call methods that take mutex_ themselves. A
// wake-up missed between the check and the wait costs 20 ms at most, and the last call gives done
// a chance even with a zero timeout.
bool ImageSide::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done())
      return true;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace velmora::testing
