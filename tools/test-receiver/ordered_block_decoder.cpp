/*
 * Decodes blocks on several threads yet delivers them in the order they were pushed. Every block
 * gets an entry in order_, and those to decode also wait in to_decode_; whichever thread completes
 * the front entry delivers it and the finished ones behind it. lock_ is released while decoding
 * and delivering, and delivering_ keeps deliveries to one thread at a time.
 */
#include "tools/test-receiver/ordered_block_decoder.h"

#include <utility>

#include "platform/core/thread_name.h"

namespace velmora::test_receiver {

OrderedBlockDecoder::OrderedBlockDecoder(int threads, std::size_t max_queued, Deliver deliver)
    : max_queued_(max_queued), deliver_(std::move(deliver)) {
  for (int i = 0; i < threads; ++i)
    threads_.emplace_back([this] { Work(); });
}

OrderedBlockDecoder::~OrderedBlockDecoder() {
  Drain();
  {
    std::lock_guard lock(lock_);
    ending_ = true;
  }
  work_ready_.notify_all();
  for (auto& thread : threads_)
    thread.join();
}

void OrderedBlockDecoder::PushToDecode(Block block) {
  Push(std::move(block), true);
}

void OrderedBlockDecoder::PushAsIs(Block block) {
  Push(std::move(block), false);
}

void OrderedBlockDecoder::Push(Block block, bool decode) {
  std::unique_lock lock(lock_);
  delivered_.wait(lock, [&] { return order_.size() < max_queued_; });
  auto entry = std::make_shared<Entry>();
  entry->block = std::move(block);
  order_.push_back(entry);
  if (decode) {
    to_decode_.push_back(std::move(entry));
    lock.unlock();
    work_ready_.notify_one();
    return;
  }
  entry->done = true;
  DeliverReady(lock);
}

void OrderedBlockDecoder::Drain() {
  std::unique_lock lock(lock_);
  // The last entry leaves order_ before its delivery runs, so an empty queue alone does not mean
  // that everything is delivered.
  delivered_.wait(lock, [&] { return order_.empty() && !delivering_; });
}

OrderedBlockDecoder::Block OrderedBlockDecoder::TakeSpare() {
  std::lock_guard lock(lock_);
  if (spares_.empty())
    return {};
  Block block = std::move(spares_.back());
  spares_.pop_back();
  // Data and pixels are left alone, so their memory can be used again.
  block.result = {};
  block.decoded = false;
  return block;
}

void OrderedBlockDecoder::Work() {
  platform::NameCurrentThread("rx-decode");
  receiver::ImageBlockReceiver::StandaloneDecoders decoders;
  std::unique_lock lock(lock_);
  for (;;) {
    work_ready_.wait(lock, [&] { return ending_ || !to_decode_.empty(); });
    if (to_decode_.empty())
      return;
    const std::shared_ptr<Entry> entry = std::move(to_decode_.front());
    to_decode_.pop_front();
    lock.unlock();
    Block& block = entry->block;
    block.decoded = receiver::ImageBlockReceiver::DecodeStandalone(
        decoders, block.result.header, block.data, block.pixels, block.result.error);
    lock.lock();
    entry->done = true;
    DeliverReady(lock);
  }
}

void OrderedBlockDecoder::DeliverReady(std::unique_lock<std::mutex>& lock) {
  // The thread already delivering sees this block when it reaches the front.
  if (delivering_)
    return;
  delivering_ = true;
  // If blocks 2 and 3 are done before 1, they wait here; the thread that completes 1 then delivers
  // all three.
  while (!order_.empty() && order_.front()->done) {
    const std::shared_ptr<Entry> entry = std::move(order_.front());
    order_.pop_front();
    lock.unlock();
    deliver_(entry->block);
    lock.lock();
    if (spares_.size() < max_queued_)
      spares_.push_back(std::move(entry->block));
    delivered_.notify_all();
  }
  delivering_ = false;
  // Drain also needs delivering_ to be false, so it must be woken once more after the loop.
  delivered_.notify_all();
}

}  // namespace velmora::test_receiver
