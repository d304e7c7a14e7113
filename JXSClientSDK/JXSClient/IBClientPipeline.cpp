// The image stream's pipeline: the capture callback that cuts and queues blocks, and the encode
// and send thread with its acknowledgement window.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "JXSClientSDK/JXSClientWire/IbWire.h"
#include "platform/core/clock_wait.h"

namespace {

constexpr int kSkippedBlackFrame = -10;
constexpr int kFramesSentWhole = 5;
constexpr int kLargeBlockBytes = 8192;
constexpr uint32_t kLzoAckWindowMs = 3000;

BlockRect RectOf(const IMAGE_BLOCK& block) {
  return {block.x1, block.y1, block.x2, block.y2};
}

// Room for a block's JPEG stream, as the encode thread's own buffer has for a whole frame: its
// pixels in whole macroblock rows, and the tables a tiny picture's stream carries.
size_t JpegStreamRoom(const BlockRect& r) {
  return size_t(r.Width()) * 4 * ((r.Height() + 15) / 16 * 16) + 65536;
}

// The smallest spare buffer that holds `room`, else the largest (the caller grows it), else an
// empty one: small blocks leave the large buffers to whole frames.
std::vector<uint8_t> TakeSpare(std::vector<std::vector<uint8_t>>& spares, size_t room) {
  auto best = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (best == spares.end()) {
      best = it;
      continue;
    }
    const bool fits = it->size() >= room;
    const bool best_fits = best->size() >= room;
    if (fits != best_fits ? fits : (fits ? it->size() < best->size() : it->size() > best->size()))
      best = it;
  }
  if (best == spares.end())
    return {};
  std::vector<uint8_t> taken = std::move(*best);
  spares.erase(best);
  return taken;
}

void SetRect(IMAGE_BLOCK& block, const BlockRect& r) {
  block.x1 = r.x1;
  block.y1 = r.y1;
  block.x2 = r.x2;
  block.y2 = r.y2;
}

}  // namespace

unsigned long IBClient::BlockCallback(IMAGE_BLOCK* block, void* client) {
  return static_cast<unsigned long>(static_cast<IBClient*>(client)->IBCallback(*block));
}

// ---- capture side -----------------------------------------------------------------------------

int IBClient::IBCallback(const IMAGE_BLOCK& block) {
  const bool marker = block.y1 < 0;
  // JPEG frames queue behind one another as far as the ring holds them; other codings send a
  // frame before the next one is cut.
  if (marker || (block.fsn == 1 && coding_ != IB_CODING_JPEG))
    WaitQueueDrained();
  IMAGE_BLOCK copy = block;
  int result = 0;
  if (!marker) {
    uint32_t completed = completed_frames_;
    if (block.fsn == block.ftot)
      completed = ++completed_frames_;
    if (completed < kFramesSentWhole && coding_ == IB_CODING_JPEG)
      SetRect(copy, {0, 0, geometry_.output.width - 1, geometry_.output.height - 1});
    if (!black_reference_.empty() && block.pFrame) {
      const size_t frame_bytes = size_t(FrameRowBytes(block.frameWidth, bpp_)) * block.frameHeight;
      const size_t length = std::min(black_reference_.size(), frame_bytes);
      if (std::memcmp(block.pFrame, black_reference_.data(), length) == 0) {
        QZ_LOG(Log(), LOG_DEBUG, "IBCallback skip black screen");
        return kSkippedBlackFrame;
      }
    }
    const bool block_coded = coding_ == IB_CODING_JPEG || coding_ == IB_CODING_H264;
    if (block.size <= max_block_bytes_ || block_coded)
      result += QueueBlocks(copy);
  }
  if (coding_ == IB_CODING_JPEG && (marker || block.fsn == block.ftot))
    RefinementPass(block);
  if (marker)
    return result;

  const bool block_coded = coding_ == IB_CODING_JPEG || coding_ == IB_CODING_H264;
  if (block.size > max_block_bytes_ && !block_coded) {
    const int width = block.x2 - block.x1 + 1;
    const std::vector<Strip> strips =
        CutIntoStrips(block.y1, block.y2, width, block.size, max_block_bytes_);
    if (strips.empty())
      QZ_LOG(Log(), LOG_ERROR, "IBCallback block rows wider than %d bytes dropped",
             max_block_bytes_);
    for (size_t i = 0; i < strips.size(); ++i) {
      IMAGE_BLOCK strip = copy;
      strip.y1 = strips[i].y1;
      strip.y2 = strips[i].y2;
      strip.size = strips[i].size;
      strip.et = i == 0 ? block.et : 0;
      result += QueueBlocks(strip);
    }
  }
  return result;
}

void IBClient::RefinementPass(const IMAGE_BLOCK& block) {
  if (!block.pFrame)
    return;
  DirtyRectList list(1024);
  const uint32_t now = NowMs();
  for (auto it = refinement_history_.begin(); it != refinement_history_.end();) {
    const DirtyRect r{it->x1, it->y1, it->x2, it->y2};
    if (now - it->tick > kRefineAfterMs) {
      if (it->full_quality)
        list.Subtract(r);
      else
        list.AddMerge(r);
      it = refinement_history_.erase(it);
    } else {
      list.Subtract(r);
      ++it;
    }
  }
  if (dirty_region_mode_ && !list.IsEmpty() && block.y1 >= 0) {
    const DirtyRect band{0, block.y1, geometry_.output.width - 1, block.y2};
    list.Subtract(band);
    refinement_history_.emplace_back(now, false, band.x1, band.y1, band.x2, band.y2);
  }
  const int count = list.Count();
  int index = 0;
  for (const DirtyRect& r : list) {
    IMAGE_BLOCK refine = block;
    SetRect(refine, {r.x1, r.y1, r.x2, r.y2});
    refine.fsn = static_cast<uint16_t>(++index);
    refine.ftot = static_cast<uint16_t>(count);
    refine.fullQuality = 1;
    refine.et = 0;
    QueueBlocks(refine);
  }
}

int IBClient::QueueBlocks(IMAGE_BLOCK block) {
  if (!IsConnected()) {
    GetClock().SleepFor(std::chrono::milliseconds(30));
    return 0;
  }
  const int out_w = geometry_.output.width;
  const int out_h = geometry_.output.height;
  BlockRect r = RectOf(block);
  const bool whole_frames =
      coding_ == IB_CODING_H264 || (coding_ == IB_CODING_JPEG && fullscreen_jpeg_);
  if (whole_frames) {
    if (block.fsn != 1)
      return 0;
    // Exactly the output image: the frame buffer's rows may be wider.
    r = {0, 0, out_w - 1, out_h - 1};
  } else if (coding_ == IB_CODING_JPEG) {
    r = AlignJpegBlock(r, out_w, out_h);
  }
  // No block reaches past the output image, so a quarter never draws into its neighbour.
  r.x1 = std::max(r.x1, 0);
  r.y1 = std::max(r.y1, 0);
  r.x2 = std::min(r.x2, out_w - 1);
  r.y2 = std::min(r.y2, out_h - 1);
  if (r.x2 < r.x1 || r.y2 < r.y1)
    return 0;
  SetRect(block, r);
  if (coding_ == IB_CODING_JPEG) {
    const bool full = ChooseJpegQuality(r, block.refresh, block.fullQuality, jpeg_quality_) == 100;
    refinement_history_.emplace_back(NowMs(), full, r.x1, r.y1, r.x2, r.y2);
  }
  if (coding_ == IB_CODING_JPEG)
    block.outputFormat = COLOR_FORMAT_JPEG;
  else if (coding_ == IB_CODING_H264 || (bpp_ == 32 && alpha_))
    block.outputFormat = COLOR_FORMAT_ARGB32;
  const size_t bytes = size_t(bpp_) * r.Width() * r.Height() / 8;
  if (bytes > ring_cap_) {
    QZ_LOG(Log(), LOG_ERROR, "QueueBlocks block of %d bytes exceeds the ring", int(bytes));
    return 0;
  }
  size_t offset = 0;
  if (coding_ == IB_CODING_JPEG && r.Height() % 16 != 0 && r.Width() != frame_buffer_width_ &&
      out_h < geometry_.available_height) {
    if (!WaitQueueDrained())
      return 0;
    offset = ring_cap_ - bytes;
  } else if (!ReserveRingRoom(bytes, offset)) {
    return 0;
  }
  if (Stopping())
    return 0;
  const int copied = IBMask(frame_buffer_.data() + offset, &block);
  if (copied != static_cast<int>(bytes)) {
    QZ_LOG(Log(), LOG_ERROR, "QueueBlocks copied %d of %d bytes", copied, int(bytes));
    return 0;
  }
  {
    Lock lock(queue_lock_);
    QueuedBlock queued;
    queued.block = block;
    queued.offset = offset;
    queued.bytes = bytes;
    queue_.push_back(std::move(queued));
  }
  data_ready_.notify_all();
  return 0;
}

bool IBClient::WaitQueueDrained() {
  Lock lock(queue_lock_);
  // A source that delivers on the calling thread (a refresh this thread asked for) cannot
  // wait for this thread to drain the queue.
  if (!queue_.empty() && std::this_thread::get_id() == encode_thread_id_.load())
    return false;
  queue_empty_.wait(lock, [this] { return queue_.empty() || Stopping(); });
  return true;
}

bool IBClient::ReserveRingRoom(size_t bytes, size_t& offset) {
  Lock lock(queue_lock_);
  if (RingRoomLocked(bytes, offset))
    return true;
  if (std::this_thread::get_id() == encode_thread_id_.load())
    return false;
  queue_empty_.wait(lock, [&] { return Stopping() || RingRoomLocked(bytes, offset); });
  return !Stopping();
}

bool IBClient::RingRoomLocked(size_t bytes, size_t& offset) const {
  if (bytes > ring_cap_)
    return false;
  if (queue_.empty()) {
    offset = 0;
    return true;
  }
  // The queued blocks lie in ring order from the oldest (head) to the newest (ending at tail),
  // possibly wrapped round the ring's end.
  const size_t head = queue_.front().offset;
  const QueuedBlock& newest = queue_.back();
  const size_t tail = newest.offset + newest.bytes;
  if (newest.offset >= head) {
    if (tail + bytes <= ring_cap_) {
      offset = tail;
      return true;
    }
    if (bytes <= head) {
      offset = 0;
      return true;
    }
    return false;
  }
  if (tail + bytes <= head) {
    offset = tail;
    return true;
  }
  return false;
}

// ---- encode and send thread -------------------------------------------------------------------

void IBClient::WriteImageBlock() {
  encode_thread_id_ = std::this_thread::get_id();
  while (QueuedBlock* queued = WaitForBlock()) {
    if (pool_->GetState(this) != STATUS_PAUSED || queued->block.refresh) {
      busy_ = true;
      ProcessBlock(*queued);
    }
    FinishBlock();
  }
  encode_thread_id_ = std::thread::id();
}

bool IBClient::FrontReadyLocked() {
  return !queue_.empty() && queue_.front().stage != EncodeStage::kEncoding;
}

IBClient::QueuedBlock* IBClient::WaitForBlock() {
  Lock lock(queue_lock_);
  for (;;) {
    data_ready_.wait(lock, [this] {
      return Stopping() || FrontReadyLocked() || (queue_.empty() && refresh_wanted_.load());
    });
    if (Stopping())
      return nullptr;
    if (!queue_.empty()) {
      // Only this thread pops the queue, so the front stays put; no worker starts on it once
      // it is claimed here.
      QueuedBlock& front = queue_.front();
      if (front.stage == EncodeStage::kWaiting)
        front.stage = EncodeStage::kEncoding;
      return &front;
    }
    // A refresh asked for by this thread goes out once nothing is queued: a source may deliver
    // it on the calling thread, and its blocks then need room in the ring.
    refresh_wanted_ = false;
    lock.unlock();
    RefreshScreenImage();
    lock.lock();
  }
}

void IBClient::FinishBlock() {
  {
    Lock lock(queue_lock_);
    if (!queue_.empty()) {
      std::vector<uint8_t> output = std::move(queue_.front().encoded);
      queue_.pop_front();
      // Kept for the workers: a buffer grown once is not zeroed and faulted in again.
      if (!output.empty() && spare_outputs_.size() < size_t(kJpegRingFrames + kJpegEncodeWorkers))
        spare_outputs_.push_back(std::move(output));
    }
    busy_ = false;
  }
  queue_empty_.notify_all();
}

bool IBClient::Encode(const QueuedBlock& queued, const BlockRect& rect,
                      std::span<const uint8_t>& data) {
  const size_t rawlen = size_t(bpp_) * rect.Width() * rect.Height() / 8;
  const std::span<const uint8_t> pixels(frame_buffer_.data() + queued.offset, rawlen);
  int length = 0;
  if (coding_ == IB_CODING_JPEG) {
    // A worker's stream, or this thread encodes the block it claimed.
    const bool by_worker =
        queued.stage == EncodeStage::kEncoded || queued.stage == EncodeStage::kFailed;
    const int result =
        by_worker ? queued.encode_result : EncodeJpeg(*picpack_, queued, encoder_output_, length);
    if (result != 0) {
      QZ_LOG(Log(), LOG_ERROR, "WriteImageBlock JpegEncode error %d", result);
      refresh_wanted_ = true;
      return false;
    }
    if (by_worker) {
      data = std::span<const uint8_t>(queued.encoded.data(), size_t(queued.encoded_length));
      return true;
    }
  } else if (coding_ == IB_CODING_H264) {
    const int result = avcpack_->Encode(pixels, encoder_output_, length);
    if (result != 0) {
      QZ_LOG(Log(), LOG_ERROR, "WriteImageBlock H264Encode error %d", result);
      return false;
    }
    if (length == 0)
      return false;
  } else {
    const auto packed = lzo_.Compress(pixels, encoder_output_);
    if (!packed) {
      QZ_LOG(Log(), LOG_ERROR, "WriteImageBlock LZO compression failed");
      return false;
    }
    length = static_cast<int>(*packed);
  }
  data = std::span<const uint8_t>(encoder_output_.data(), size_t(length));
  return true;
}

int IBClient::EncodeJpeg(velmora::platform::PicPackEncoder& encoder, const QueuedBlock& queued,
                         std::vector<uint8_t>& output, int& length) {
  const IMAGE_BLOCK& block = queued.block;
  const BlockRect rect = RectOf(block);
  const size_t room = JpegStreamRoom(rect);
  if (output.size() < room)
    output.resize(room);
  const std::span<const uint8_t> pixels(frame_buffer_.data() + queued.offset, queued.bytes);
  const int quality = ChooseJpegQuality(rect, block.refresh, block.fullQuality, jpeg_quality_);
  return encoder.Encode(pixels, rect.Width(), rect.Height(), quality, output, length);
}

IBClient::QueuedBlock* IBClient::NextBlockToEncode() {
  for (QueuedBlock& queued : queue_) {
    if (queued.stage == EncodeStage::kWaiting)
      return &queued;
  }
  return nullptr;
}

void IBClient::EncodeAhead(velmora::platform::PicPackEncoder& encoder) {
  Lock lock(queue_lock_);
  for (;;) {
    QueuedBlock* next = nullptr;
    data_ready_.wait(lock, [&] { return Stopping() || (next = NextBlockToEncode()) != nullptr; });
    if (Stopping())
      return;
    next->stage = EncodeStage::kEncoding;
    std::vector<uint8_t> output = TakeSpare(spare_outputs_, JpegStreamRoom(RectOf(next->block)));
    lock.unlock();
    // The block stays queued, its pixels untouched in the ring, until the encode thread has
    // sent it, and the encode thread does not take it before it is encoded.
    int length = 0;
    const int result = EncodeJpeg(encoder, *next, output, length);
    lock.lock();
    next->encoded = std::move(output);
    next->encoded_length = length;
    next->encode_result = result;
    next->stage = result == 0 ? EncodeStage::kEncoded : EncodeStage::kFailed;
    data_ready_.notify_all();
  }
}

void IBClient::ProcessBlock(QueuedBlock& queued) {
  const IMAGE_BLOCK& block = queued.block;
  const BlockRect rect = RectOf(block);
  send_buffer_.clear();
  ImageBlockHeader::ForBlock(static_cast<uint8_t>(bpp_), static_cast<uint8_t>(coding_),
                             static_cast<uint32_t>(block.et), {rect.x1, rect.y1, rect.x2, rect.y2},
                             {geometry_.x, geometry_.y, geometry_.output.height},
                             block.bottomUp != 0)
      .AppendTo(send_buffer_);
  std::span<const uint8_t> data;
  if (!Encode(queued, rect, data))
    return;
  const uint32_t sn = ++sequence_;
  ImageBlockBody{sn, static_cast<uint8_t>(position_), block.fsn, block.ftot}.AppendTo(send_buffer_,
                                                                                      data);
  QZ_LOG(Log(), LOG_DEBUG,
         "WriteImageBlock %d %d %d %d et:%d cmp:%d sn:%d send:%d fsn:%hu ftot:%hu sock:%d",
         rect.x1 + geometry_.x, rect.y1 + geometry_.y, rect.x2 + geometry_.x, rect.y2 + geometry_.y,
         block.et, static_cast<int>(data.size()), static_cast<int>(sn),
         static_cast<int>(send_buffer_.size()), block.fsn, block.ftot, GetSocket());

  const uint32_t t0 = NowMs();
  AwaitAcknowledgement();
  if (SendAll(send_buffer_, GetSocket()) < 0) {
    refresh_wanted_ = true;
    // The receiver's decoder never saw this picture: the next one must not refer to it.
    if (coding_ == IB_CODING_H264)
      avcpack_->RequestKeyFrame();
    return;
  }
  sent_bytes_ = sent_bytes_ + static_cast<double>(send_buffer_.size());
  if (send_buffer_.size() > kLargeBlockBytes)
    last_large_send_ = NowMs();
  const bool frame_end = block.fsn >= block.ftot;
  const bool lzo_recent = coding_ != IB_CODING_LZO || NowMs() - last_large_send_ <= kLzoAckWindowMs;
  if (last_ack_ != 0 && ack_window_ != 0 && frame_end && lzo_recent)
    WaitForAcknowledgement(t0);
}

void IBClient::WaitForAcknowledgement(uint32_t t0) {
  if (window_start_ == 0)
    window_start_ = t0;
  {
    Lock lock(ack_lock_);
    velmora::platform::WaitOnClock(GetClock(), ack_condition_, lock,
                                   std::chrono::milliseconds(kAckWaitSlices * kAckWaitSliceMs),
                                   std::chrono::milliseconds(kAckWaitSliceMs), [this] {
                                     if (Stopping() || pool_->GetState(this) != STATUS_RUNNING)
                                       return true;
                                     // Unacknowledged blocks, counted across the wrap of the
                                     // sequence numbers.
                                     const uint32_t unacknowledged = sequence_ - last_ack_;
                                     return unacknowledged <
                                            static_cast<uint32_t>(ack_window_.load());
                                   });
  }
  const uint32_t now = NowMs();
  ++timing_count_;
  timing_sum_ += now - t0;
  if (now - window_start_ > 1000) {
    network_quality_ = NetworkQualityOf(timing_sum_ / timing_count_, timing_count_);
    timing_count_ = 0;
    timing_sum_ = 0;
    window_start_ = now;
  }
}
