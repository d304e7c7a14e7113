// Collects the blocks a frame source delivers, with a copy of each block's pixels and, when asked,
// of the whole frame as it stood at the last block of each frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/capture/frame_buffer_base.h"

namespace velmora::testing {

struct RecordedBlock {
  IMAGE_BLOCK block;
  std::vector<uint8_t> pixels;  // rows packed, as IBMask copies them
};

class BlockRecorder {
 public:
  static unsigned long Callback(IMAGE_BLOCK* block, void* user_data) {
    static_cast<BlockRecorder*>(user_data)->Record(*block);
    return 0;
  }

  void Record(const IMAGE_BLOCK& block) {
    RecordedBlock copy{block, {}};
    std::vector<uint8_t> frame;
    if (block.y1 >= 0) {
      const int bytes = (block.x2 - block.x1 + 1) * (block.y2 - block.y1 + 1) *
                        BitsOfColorFormat(block.outputFormat) / 8;
      copy.pixels.resize(size_t(bytes));
      IBMask(copy.pixels.data(), &block);
      if (keep_frames_ && block.fsn == block.ftot) {
        const int bits = BitsOfColorFormat(block.outputFormat);
        frame.assign(block.pFrame, block.pFrame + size_t(FrameRowBytes(block.frameWidth, bits)) *
                                                      block.frameHeight);
      }
    }
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(copy));
    if (!frame.empty())
      last_frame_ = std::move(frame);
    changed_.notify_all();
  }

  // Set before the source starts.
  void KeepFrames() { keep_frames_ = true; }
  std::vector<uint8_t> LastFrame() {
    std::lock_guard lock(mutex_);
    return last_frame_;
  }

  // Waits (bounded) until the predicate holds over the recorded blocks.
  bool WaitFor(const std::function<bool(const std::vector<RecordedBlock>&)>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(blocks_); });
  }

  std::vector<RecordedBlock> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(blocks_, {});
  }

  size_t Count() {
    std::lock_guard lock(mutex_);
    return blocks_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedBlock> blocks_;
  bool keep_frames_ = false;
  std::vector<uint8_t> last_frame_;
};

}  // namespace velmora::testing
