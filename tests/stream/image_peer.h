// A receiver's end of the image connection for the stream tests, on loopback with an ephemeral
// port: it accepts one connection, sends the handshake (in pieces, or wrong, or not at all),
// reads every block with the receiver's own parser and decoders onto a canvas, and acknowledges
// each block at once or only when the test says so.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/socket.h"
#include "tools/receiver-image/image_block_receiver.h"

namespace velmora::testing {

using receiver::BlockResult;
using receiver::Canvas;

class ImagePeer {
 public:
  enum class AckMode { kEachBlock, kHeld };

  ImagePeer(int canvas_width, int canvas_height);
  ~ImagePeer();

  uint16_t port() const { return port_; }
  // What is sent on accepting, piece by piece (20 ms apart); empty: nothing.
  void SetHandshakePieces(std::vector<std::vector<uint8_t>> pieces);
  void SetAckMode(AckMode mode) { ack_mode_ = mode; }
  // A peer that stops reading lets the sender's socket buffers fill up.
  void SetReading(bool on) { reading_ = on; }
  // Starts the accepting and reading thread.
  void Run();
  // Sends an acknowledgement of `sequence` now.
  void Ack(uint32_t sequence);

  std::vector<BlockResult> Blocks();
  size_t BlockCount();
  uint32_t LastSequence();
  // The first `bytes` bytes of the first block as they came off the wire.
  std::vector<uint8_t> FirstBlockBytes();
  Canvas CanvasCopy();
  bool Connected() const { return connected_; }
  bool Broken() const { return broken_; }

  // Waits (real time) until `done` holds for the peer; false on time-out.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until `sequence` has arrived and no more block has come for `quiet`.
  bool WaitSettled(const std::function<uint32_t()>& sent_sequence,
                   std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

 private:
  class SocketSource;
  void Loop();

  platform::Socket listener_;
  platform::Socket connection_;
  uint16_t port_ = 0;
  std::vector<std::vector<uint8_t>> handshake_;
  std::atomic<AckMode> ack_mode_{AckMode::kEachBlock};
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{true};
  std::atomic<bool> connected_{false};
  std::atomic<bool> broken_{false};
  std::thread thread_;
  std::mutex send_mutex_;

  std::mutex mutex_;
  std::condition_variable changed_;
  receiver::ImageBlockReceiver receiver_;
  Canvas canvas_;
  std::vector<BlockResult> blocks_;
  std::vector<uint8_t> first_block_bytes_;
  std::chrono::steady_clock::time_point last_block_time_;
};

}  // namespace velmora::testing
