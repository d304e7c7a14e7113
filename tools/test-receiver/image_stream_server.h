// The test receiver's image side: it takes over image connections (TestReceiver's image
// connection handler), sends the handshake, reads the sender identification when one comes,
// decodes every block onto a canvas of the receiver's screen size with the receiver's own
// parser and decoders (LZO and JPEG blocks on a few threads, pasted in stream order), and
// acknowledges each block at once after pasting it, late or never, as told. The canvas
// can be saved as a PNG file.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/receiver-image/image_block_receiver.h"
#include "tools/test-receiver/ordered_block_decoder.h"
#include "tools/test-receiver/stop_signal.h"
#include "tools/test-receiver/test_receiver.h"

namespace velmora::test_receiver {

class ImageStreamServer {
 public:
  enum class AckMode { kEachBlock, kLate, kNever };

  ImageStreamServer(int canvas_width, int canvas_height);
  ~ImageStreamServer();
  ImageStreamServer(const ImageStreamServer&) = delete;
  ImageStreamServer& operator=(const ImageStreamServer&) = delete;

  // The handler to give TestReceiver::SetImageConnectionHandler.
  ImageConnectionHandler Handler();
  // Serves one image connection until the sender closes it or Stop is called.
  void Serve(platform::Socket connection);
  // Ends every connection being served.
  void Stop();

  // kLate acknowledges each block `late` after it was read.
  void SetAckMode(AckMode mode, std::chrono::milliseconds late = std::chrono::milliseconds(0));
  // Cuts the latest connection (a lost network); false when none is open.
  bool DropLatestConnection();
  // Image connections taken over so far.
  int ConnectionCount() const { return connections_; }
  // Sends an acknowledgement of `sequence` on the latest connection now.
  bool Acknowledge(uint32_t sequence);
  // Called for every block read, in stream order, one call at a time (on the connection's
  // thread or one of its decoding threads).
  void SetBlockObserver(std::function<void(const receiver::BlockResult&)> observer);

  size_t BlockCount();
  std::vector<receiver::BlockResult> Blocks();
  uint32_t LastSequence();
  // The 4 key bytes of the latest sender identification, when one came.
  std::optional<std::array<uint8_t, 4>> SenderKey();
  std::vector<std::string> Errors();
  receiver::Canvas CanvasCopy();
  bool SavePng(const std::filesystem::path& path, std::string& error);
  // Waits until `done` holds, up to `timeout`.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  class ConnectionSource;
  struct PendingAck {
    std::chrono::steady_clock::time_point due;
    uint32_t sequence;
  };

  bool ReadSenderId(ConnectionSource& source);
  void SendAck(int fd, uint32_t sequence);
  void AckLoop(int fd, const std::atomic<bool>& done);
  // Reads blocks until the stream ends or breaks, decoding stand-alone ones on `decoder`.
  void ReadBlocks(ConnectionSource& source, OrderedBlockDecoder& decoder);
  // Pastes a decoded block, records it and acknowledges it (blocks come in stream order).
  void Deliver(int fd, OrderedBlockDecoder::Block& block);

  std::atomic<bool> stopping_{false};
  StopSignal stop_signal_;
  std::atomic<AckMode> ack_mode_{AckMode::kEachBlock};
  std::atomic<long> late_ms_{0};
  std::atomic<int> active_{0};
  std::atomic<int> connections_{0};

  std::mutex send_lock_;
  int latest_fd_ = -1;
  // One connection is decoded at a time (a reconnecting sender's new one waits for the old).
  std::mutex serve_lock_;

  std::mutex lock_;
  std::condition_variable changed_;
  receiver::ImageBlockReceiver receiver_;  // its canvas is pasted on and read under lock_
  std::vector<receiver::BlockResult> blocks_;
  std::vector<std::string> errors_;
  std::optional<std::array<uint8_t, 4>> sender_key_;
  std::vector<PendingAck> pending_;
  std::function<void(const receiver::BlockResult&)> observer_;
};

}  // namespace velmora::test_receiver
