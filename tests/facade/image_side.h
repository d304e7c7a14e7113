// The test receiver's end of the image connection for the facade tests: it sends the handshake,
// takes the sender's SenderId record, reads every block with the receiver's own parser onto a
// canvas of the receiver's screen size, and acknowledges each block.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "tools/receiver-image/image_block_receiver.h"
#include "tools/test-receiver/test_receiver.h"

namespace velmora::testing {

class ImageSide {
 public:
  ImageSide(int width, int height);
  ~ImageSide();

  // Installs this side as the receiver's image connection handler.
  void Attach(test_receiver::TestReceiver& receiver);

  size_t Connections();
  size_t PastedBlocks();
  size_t RejectedBlocks();
  // The SenderId record of the last connection, when one came.
  std::optional<std::array<uint8_t, 32>> LastSenderId();
  receiver::Canvas CanvasCopy();
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  void Serve(platform::Socket connection);

  int width_;
  int height_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t connections_ = 0;
  size_t pasted_ = 0;
  size_t rejected_ = 0;
  std::optional<std::array<uint8_t, 32>> sender_id_;
  receiver::Canvas canvas_;
  int active_ = 0;
};

}  // namespace velmora::testing
