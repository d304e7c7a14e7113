/*
 * Plays the receiving side on one background thread: Loop accepts a single connection, sends the
 * handshake pieces, then has receiver_ parse blocks that SocketSource pulls from the socket. The
 * waits for a connection and for bytes last at most 50 ms a turn, so the thread soon notices
 * stop_. mutex_ guards the results that the test reads, while send_mutex_ guards connection_ and
 * the writes to it. Handshake pieces have to be set before Run, because Loop reads them without a
 * lock.
 */
#include "tests/stream/image_peer.h"

#include <sys/socket.h>

#include <cstring>

#include "tools/receiver-image/block_format.h"

namespace velmora::testing {

// Reads the connection for the receiver, recording the first bytes, until the peer stops.
class ImagePeer::SocketSource : public receiver::ByteSource {
 public:
  SocketSource(ImagePeer& peer, int fd) : peer_(peer), fd_(fd) {}
  bool ReadExact(std::span<uint8_t> destination) override {
    size_t placed = 0;
    while (placed < destination.size()) {
      if (peer_.stop_)
        return false;
      const int ready = platform::WaitReadable(fd_, 50);
      if (ready < 0)
        return false;
      // Nothing arrived within 50 ms: go round again so that stop_ is tested before the next wait.
      if (ready == 0)
        continue;
      const long got =
          platform::RecvBytes(fd_, destination.data() + placed, destination.size() - placed, 0);
      if (got <= 0)
        return false;
      placed += size_t(got);
    }
    std::lock_guard lock(peer_.mutex_);
    // The size is tested before a whole read is appended, so the record can pass 128: 100 bytes
    // held plus a read of 1000 gives 1100, after which it stops growing.
    if (peer_.first_block_bytes_.size() < 128)
      peer_.first_block_bytes_.insert(peer_.first_block_bytes_.end(), destination.begin(),
                                      destination.end());
    return true;
  }

 private:
  ImagePeer& peer_;
  int fd_;
};

ImagePeer::ImagePeer(int canvas_width, int canvas_height)
    : receiver_(canvas_width, canvas_height), canvas_(canvas_width, canvas_height) {
  // Port 0 lets the system choose a free port, which LocalAddress then reads back. If listening
  // fails, port_ stays 0.
  const int fd = platform::ListenTcp(*platform::ParseIpv4("127.0.0.1"), 0, 4);
  if (fd >= 0) {
    listener_.Reset(fd);
    platform::Ipv4Net address{};
    platform::LocalAddress(fd, &address, &port_);
  }
  const auto bytes = receiver::HandshakeBytes();
  handshake_ = {std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

ImagePeer::~ImagePeer() {
  // The flag must be set before the join, or Loop could run on; the join must finish before the
  // members that the thread uses are destroyed.
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

void ImagePeer::SetHandshakePieces(std::vector<std::vector<uint8_t>> pieces) {
  handshake_ = std::move(pieces);
}

void ImagePeer::Run() {
  thread_ = std::thread([this] { Loop(); });
}

void ImagePeer::Ack(uint32_t sequence) {
  const auto bytes = receiver::AckBytes(sequence);
  std::lock_guard lock(send_mutex_);
  // Does nothing before a connection is accepted or after Loop has closed it; the lock keeps the
  // descriptor from being closed during the send.
  if (connection_.valid())
    platform::SendBytes(connection_.fd(), bytes.data(), bytes.size(), 0);
}

void ImagePeer::Loop() {
  int fd = 0;
  while (!stop_ && fd == 0)
    fd = platform::AcceptConnection(listener_.fd(), 50, nullptr, nullptr);
  if (fd <= 0)
    return;
  {
    std::lock_guard lock(send_mutex_);
    connection_.Reset(fd);
  }
  for (size_t i = 0; i < handshake_.size(); ++i) {
    if (i > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(send_mutex_);
    platform::SendBytes(fd, handshake_[i].data(), handshake_[i].size(), 0);
  }
  connected_ = true;
  while (!stop_ && !reading_)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  SocketSource source(*this, fd);
  while (!stop_) {
    const BlockResult result = receiver_.ReadBlock(source);
    // The end of the stream is not recorded as a block, whereas a broken stream is recorded below
    // before the loop stops.
    if (result.outcome == receiver::BlockOutcome::kEnded)
      break;
    {
      std::lock_guard lock(mutex_);
      blocks_.push_back(result);
      // The test reads this copy; the receiver's own canvas belongs to this thread.
      if (result.outcome == receiver::BlockOutcome::kPasted)
        canvas_ = receiver_.canvas();
      last_block_time_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
    if (result.outcome == receiver::BlockOutcome::kStreamBroken) {
      broken_ = true;
      break;
    }
    if (ack_mode_ == AckMode::kEachBlock)
      Ack(result.trailer.sequence);
  }
  std::lock_guard lock(send_mutex_);
  connection_.Reset();
}

std::vector<BlockResult> ImagePeer::Blocks() {
  std::lock_guard lock(mutex_);
  return blocks_;
}

size_t ImagePeer::BlockCount() {
  std::lock_guard lock(mutex_);
  return blocks_.size();
}

uint32_t ImagePeer::LastSequence() {
  std::lock_guard lock(mutex_);
  return blocks_.empty() ? 0 : blocks_.back().trailer.sequence;
}

std::vector<uint8_t> ImagePeer::FirstBlockBytes() {
  std::lock_guard lock(mutex_);
  return first_block_bytes_;
}

Canvas ImagePeer::CanvasCopy() {
  std::lock_guard lock(mutex_);
  return canvas_;
}

bool ImagePeer::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Called without mutex_ held, since conditions such as BlockCount lock it themselves and a
    // second lock by the same thread would deadlock.
    if (done())
      return true;
    std::unique_lock lock(mutex_);
    // The short wait also serves conditions that become true by time alone, with no notification,
    // as in WaitSettled.
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return done();
}

bool ImagePeer::WaitSettled(const std::function<uint32_t()>& sent_sequence,
                            std::chrono::milliseconds quiet) {
  return WaitFor([&] {
    const uint32_t sent = sent_sequence();
    std::lock_guard lock(mutex_);
    const uint32_t got = blocks_.empty() ? 0 : blocks_.back().trailer.sequence;
    return got == sent && std::chrono::steady_clock::now() - last_block_time_ >= quiet;
  });
}

}  // namespace velmora::testing
