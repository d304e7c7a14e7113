/*
 * Serves image connections one after another: it sends the handshake, tells an optional sender
 * identification from the first block, then reads blocks until the stream ends or breaks. Blocks
 * go from the connection's thread into an OrderedBlockDecoder, whose callback pastes, records and
 * acknowledges them in stream order, while a second thread per connection sends the late
 * acknowledgements. lock_ guards the canvas, the records and the pending acknowledgements;
 * send_lock_ guards acknowledgement writes and latest_fd_. Connection threads use the server
 * itself, so Stop waits until active_ is back at zero.
 */
#include "tools/test-receiver/image_stream_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/core/thread_name.h"
#include "tools/receiver-image/block_format.h"

namespace velmora::test_receiver {
namespace {

constexpr char kSenderIdText[] = "SenderId";
constexpr size_t kSenderIdSize = 32;
// Leaves out the terminating zero of kSenderIdText; the other 24 of the 32 bytes are read
// separately.
constexpr size_t kSenderIdTextSize = 8;
// JPEG blocks take milliseconds each to decode; a sender encodes several side by side.
constexpr int kDecodingThreads = 4;
constexpr size_t kMaxQueuedBlocks = 8;

}  // namespace

// Reads the connection for the block parser. Bytes read ahead (to tell a sender identification
// from a block) are given back first.
class ImageStreamServer::ConnectionSource : public receiver::ByteSource {
 public:
  ConnectionSource(int fd, const std::atomic<bool>& stopping, const StopSignal& stop)
      : fd_(fd), stopping_(stopping), stop_(stop) {}

  void GiveBack(std::vector<uint8_t> bytes) { ahead_ = std::move(bytes); }

  // Fills the whole destination or returns false, in which case part of it may already be written.
  // With 8 bytes given back and 20 asked for, 8 are copied and the socket supplies the other 12.
  bool ReadExact(std::span<uint8_t> destination) override {
    size_t placed = std::min(ahead_.size(), destination.size());
    if (placed > 0) {
      std::memcpy(destination.data(), ahead_.data(), placed);
      ahead_.erase(ahead_.begin(), ahead_.begin() + long(placed));
    }
    while (placed < destination.size()) {
      if (stopping_)
        return false;
      const int ready = stop_.WaitReadable(fd_);
      if (ready < 0)
        return false;
      // Goes round again, so that stopping_ is looked at afresh before the next wait.
      if (ready == 0)
        continue;
      const long got =
          platform::RecvBytes(fd_, destination.data() + placed, destination.size() - placed, 0);
      if (got <= 0)
        return false;
      placed += size_t(got);
    }
    return true;
  }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
  const StopSignal& stop_;
  std::vector<uint8_t> ahead_;
};

ImageStreamServer::ImageStreamServer(int canvas_width, int canvas_height)
    : receiver_(canvas_width, canvas_height) {}

ImageStreamServer::~ImageStreamServer() {
  Stop();
}

ImageConnectionHandler ImageStreamServer::Handler() {
  return [this](platform::Socket connection) { Serve(std::move(connection)); };
}

void ImageStreamServer::Stop() {
  stopping_ = true;
  stop_signal_.Raise();
  { std::lock_guard lock(lock_); }
  // The empty locked section just before waits out an acker that has tested stopping_ but not yet
  // begun to wait; without it that thread could miss this wake-up and sleep on.
  changed_.notify_all();
  // Connections end within one read slice; their threads belong to the TestReceiver.
  while (active_ > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void ImageStreamServer::SetAckMode(AckMode mode, std::chrono::milliseconds late) {
  // Stored before the mode, so a delivery that sees the new kLate also finds its delay.
  late_ms_ = long(late.count());
  ack_mode_ = mode;
}

void ImageStreamServer::SetBlockObserver(
    std::function<void(const receiver::BlockResult&)> observer) {
  std::lock_guard lock(lock_);
  observer_ = std::move(observer);
}

void ImageStreamServer::SendAck(int fd, uint32_t sequence) {
  const auto bytes = receiver::AckBytes(sequence);
  std::lock_guard lock(send_lock_);
  platform::SendBytes(fd, bytes.data(), bytes.size(), 0);
}

bool ImageStreamServer::DropLatestConnection() {
  std::lock_guard lock(send_lock_);
  if (latest_fd_ < 0)
    return false;
  ::shutdown(latest_fd_, SHUT_RDWR);
  return true;
}

bool ImageStreamServer::Acknowledge(uint32_t sequence) {
  int fd;
  {
    // Released before SendAck, which takes the same non-recursive mutex and would otherwise
    // deadlock.
    std::lock_guard lock(send_lock_);
    fd = latest_fd_;
  }
  if (fd < 0)
    return false;
  SendAck(fd, sequence);
  return true;
}

// Returns false only when the connection ends first. A stream without an identification is
// accepted, and sender_key_ then keeps its earlier value.
bool ImageStreamServer::ReadSenderId(ConnectionSource& source) {
  std::vector<uint8_t> head(kSenderIdTextSize);
  if (!source.ReadExact(head))
    return false;
  if (std::memcmp(head.data(), kSenderIdText, kSenderIdTextSize) != 0) {
    source.GiveBack(std::move(head));  // the start of the first block
    return true;
  }
  uint8_t rest[kSenderIdSize - kSenderIdTextSize];
  if (!source.ReadExact(rest))
    return false;
  std::lock_guard lock(lock_);
  // Bytes 8 to 11 of the identification; the last 20 are read only to bring the stream to the
  // first block.
  sender_key_ = std::array<uint8_t, 4>{rest[0], rest[1], rest[2], rest[3]};
  return true;
}

// Holds lock_ except while sending or waiting. Each pass takes out the entries that are due and
// finds the earliest of the rest: with entries due at 5, 12 and 30 ms and the time at 10, the
// first is sent and next becomes 12.
void ImageStreamServer::AckLoop(int fd, const std::atomic<bool>& done) {
  std::unique_lock lock(lock_);
  while (!done && !stopping_) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<uint32_t> due;
    auto next = std::chrono::steady_clock::time_point::max();
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->due <= now) {
        due.push_back(it->sequence);
        it = pending_.erase(it);
      } else {
        next = std::min(next, it->due);
        ++it;
      }
    }
    if (!due.empty()) {
      lock.unlock();
      for (uint32_t sequence : due)
        SendAck(fd, sequence);
      lock.lock();
      // Deliver may have added entries and time has passed while the lock was free, so the list is
      // scanned again before sleeping.
      continue;
    }
    // Sleeps until the next acknowledgement is due or something changes.
    if (next == std::chrono::steady_clock::time_point::max())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, next);
  }
}

void ImageStreamServer::ReadBlocks(ConnectionSource& source, OrderedBlockDecoder& decoder) {
  for (;;) {
    OrderedBlockDecoder::Block block = decoder.TakeSpare();
    const bool sound = receiver_.ReadChecked(source, block.data, block.result);
    // Copied because the block is moved into the decoder before the last test below.
    const receiver::BlockOutcome outcome = block.result.outcome;
    if (outcome == receiver::BlockOutcome::kEnded)
      return;
    if (sound && receiver::ImageBlockReceiver::StandsAlone(block.result.header.coding)) {
      decoder.PushToDecode(std::move(block));
      continue;
    }
    if (sound) {
      // An H.264 picture is decoded against the ones before it, so in turn on this thread.
      decoder.Drain();
      block.decoded = receiver_.DecodeInOrder(block.result.header, block.data, block.pixels,
                                              block.result.error);
    }
    // Blocks that failed their checks come through here undecoded, so they are still recorded and
    // observed in their place in the stream.
    decoder.PushAsIs(std::move(block));
    // A broken stream cannot be read in step any more.
    if (outcome == receiver::BlockOutcome::kStreamBroken)
      return;
  }
}

void ImageStreamServer::Deliver(int fd, OrderedBlockDecoder::Block& block) {
  receiver::BlockResult& result = block.result;
  std::function<void(const receiver::BlockResult&)> observer;
  {
    std::lock_guard lock(lock_);
    if (block.decoded)
      receiver_.Paste(result, block.pixels);
    blocks_.push_back(result);
    if (result.outcome != receiver::BlockOutcome::kPasted)
      errors_.push_back(result.error);
    // Copied so that it can be called without lock_; an observer may then use BlockCount or
    // CanvasCopy, which take that lock.
    observer = observer_;
    if (result.outcome == receiver::BlockOutcome::kPasted && ack_mode_ == AckMode::kLate) {
      pending_.push_back(
          {std::chrono::steady_clock::now() + std::chrono::milliseconds(late_ms_.load()),
           result.trailer.sequence});
    }
  }
  changed_.notify_all();
  if (observer)
    observer(result);
  if (result.outcome == receiver::BlockOutcome::kPasted && ack_mode_ == AckMode::kEachBlock)
    SendAck(fd, result.trailer.sequence);
}

void ImageStreamServer::Serve(platform::Socket connection) {
  // Counted before waiting for serve_lock_, so Stop also waits for connections queued behind the
  // one being served.
  ++active_;
  ++connections_;
  // Named so that a benchmark can tell the receiver's CPU time from the sender's.
  platform::NameCurrentThread("rx-image");
  std::lock_guard serving(serve_lock_);
  const int fd = connection.fd();
  const auto handshake = receiver::HandshakeBytes();
  platform::SendBytes(fd, handshake.data(), handshake.size(), 0);
  {
    // Published only after the handshake has been sent, so Acknowledge does not pick up this
    // connection before that.
    std::lock_guard lock(send_lock_);
    latest_fd_ = fd;
  }
  std::atomic<bool> done{false};
  std::thread acker([&] {
    platform::NameCurrentThread("rx-ack");
    AckLoop(fd, done);
  });

  ConnectionSource source(fd, stopping_, stop_signal_);
  if (ReadSenderId(source)) {
    OrderedBlockDecoder decoder(
        kDecodingThreads, kMaxQueuedBlocks,
        [this, fd](OrderedBlockDecoder::Block& block) { Deliver(fd, block); });
    ReadBlocks(source, decoder);
  }  // every block read is delivered before the connection ends
  {
    std::lock_guard lock(lock_);
    // Changed under lock_, so the acker cannot test the old value and then miss the wake-up.
    done = true;
  }
  changed_.notify_all();
  acker.join();
  {
    // The descriptor is forgotten and the connection reset under one hold of the lock, so
    // DropLatestConnection cannot shut down a number that has meanwhile been given to another
    // socket.
    std::lock_guard lock(send_lock_);
    if (latest_fd_ == fd)
      latest_fd_ = -1;
    connection.Reset();
  }
  --active_;
}

size_t ImageStreamServer::BlockCount() {
  std::lock_guard lock(lock_);
  return blocks_.size();
}

std::vector<receiver::BlockResult> ImageStreamServer::Blocks() {
  std::lock_guard lock(lock_);
  return blocks_;
}

uint32_t ImageStreamServer::LastSequence() {
  std::lock_guard lock(lock_);
  return blocks_.empty() ? 0 : blocks_.back().trailer.sequence;
}

std::optional<std::array<uint8_t, 4>> ImageStreamServer::SenderKey() {
  std::lock_guard lock(lock_);
  return sender_key_;
}

std::vector<std::string> ImageStreamServer::Errors() {
  std::lock_guard lock(lock_);
  return errors_;
}

receiver::Canvas ImageStreamServer::CanvasCopy() {
  std::lock_guard lock(lock_);
  return receiver_.canvas();
}

bool ImageStreamServer::SavePng(const std::filesystem::path& path, std::string& error) {
  return CanvasCopy().SavePng(path, error);
}

// Calls done without lock_, so it may use the locking getters. The 20 ms slices pick up changes
// that nobody signals, such as a new connection count, and the final call counts a condition met
// just at the deadline.
bool ImageStreamServer::WaitFor(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done())
      return true;
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace velmora::test_receiver
