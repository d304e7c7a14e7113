// Decodes stand-alone image blocks (LZO, JPEG) on a few threads and hands every block on strictly
// in the order it was read, so the receiver keeps up with a sender that encodes side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/receiver-image/image_block_receiver.h"

namespace velmora::test_receiver {

class OrderedBlockDecoder {
 public:
  struct Block {
    receiver::BlockResult result;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> pixels;
    bool decoded = false;  // pixels hold the block, ready to paste
  };
  // Called for each block in read order, one call at a time, on a decoding thread or the
  // pushing thread.
  using Deliver = std::function<void(Block&)>;

  OrderedBlockDecoder(int threads, std::size_t max_queued, Deliver deliver);
  // Delivers what is queued, then ends the threads.
  ~OrderedBlockDecoder();
  OrderedBlockDecoder(const OrderedBlockDecoder&) = delete;
  OrderedBlockDecoder& operator=(const OrderedBlockDecoder&) = delete;

  // Queues a checked stand-alone block for decoding. Waits while `max_queued` are undelivered.
  void PushToDecode(Block block);
  // Queues a block that needs no decoding here (already decoded, or refused).
  void PushAsIs(Block block);
  // Waits until every queued block was delivered.
  void Drain();
  // An empty block whose buffers may keep the capacity of one delivered before.
  Block TakeSpare();

 private:
  struct Entry {
    Block block;
    bool done = false;
  };

  void Push(Block block, bool decode);
  void Work();
  // Delivers the finished blocks at the front of the order; one thread at a time.
  void DeliverReady(std::unique_lock<std::mutex>& lock);

  const std::size_t max_queued_;
  const Deliver deliver_;
  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable delivered_;
  std::deque<std::shared_ptr<Entry>> order_;  // read order, until delivered
  std::deque<std::shared_ptr<Entry>> to_decode_;
  std::vector<Block> spares_;  // delivered blocks, kept for their buffers
  bool delivering_ = false;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace velmora::test_receiver
