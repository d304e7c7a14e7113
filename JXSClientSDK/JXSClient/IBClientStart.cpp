// Settings, Start, Stop and Pause of the image stream.
#include <algorithm>
#include <chrono>
#include <new>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "platform/core/thread_name.h"

// ---- settings ---------------------------------------------------------------------------------

void IBClient::SetCursorMode(bool on) {
  // The value is kept because each Start passes it to the pool again; only a running stream is
  // told at once.
  cursor_mode_ = on;
  if (pool_->GetState(this) == STATUS_RUNNING)
    pool_->SetCursorMode(this, on);
}

void IBClient::SetImageFile(const std::string& path) {
  image_path_ = path;
  pool_->SetImageFile(this, path);
}

// Both values are only stored, so a change takes effect at the next Start. A window without
// own_content also switches on the black frame test in IBCallback.
void IBClient::SetWindowCapture(CaptureWindow window, bool own_content) {
  window_ = window;
  window_flag_ = own_content;
}

void IBClient::SetScreenCapture(int screen) {
  screen_ = screen;
}

void IBClient::SetRotation(int rotation) {
  rotation_ = rotation;
}

void IBClient::Set16BitRGB(bool on) {
  QZ_LOG(Log(), LOG_DEBUG, "Set16BitRGB %d", on ? 1 : 0);
  pool_->Set16BitRGB(this, on);
}

// After a frame's last block, ProcessBlock waits until fewer than this many blocks are
// unacknowledged; 0 turns the wait off. With a window of 4, sequence_ at 10 and last_ack_ at 6, it
// waits until last_ack_ reaches 7.
void IBClient::SetAckWindow(int blocks) {
  ack_window_ = blocks;
}

void IBClient::SetBitBltFlag(bool on) {
  bitblt_flag_ = on;
}

void IBClient::SetRectDist(int distance) {
  pool_->SetRectDist(this, distance);
}

void IBClient::SetMaxFrameTime(int ms) {
  pool_->SetMaxFrameTime(this, ms);
}

void IBClient::SetMaxFPS(int fps) {
  pool_->SetMaxFPS(this, fps);
}

void IBClient::SetMaxMouseFPS(int fps) {
  pool_->SetMaxMouseFPS(this, fps);
}

// JPEG blocks read this value as they are queued and encoded, so a change applies mid-stream. The
// H.264 encoder receives it only when Start opens it.
void IBClient::SetJpegQuality(int quality) {
  jpeg_quality_ = quality;
}

// Start derives max_block_bytes_ from this, so a running stream keeps its old limit.
void IBClient::SetBufferSize(int bytes) {
  buffer_size_ = bytes;
}

void IBClient::SetDirtyRegionMode(bool on) {
  dirty_region_mode_ = on;
}

// QueueBlocks reads the flag for every block, but the matching rectangle distance is set only in
// Start.
void IBClient::SetFullscreenJPEG(bool on) {
  QZ_LOG(Log(), LOG_DEBUG, "SetFullscreenJPEG %d", on ? 1 : 0);
  fullscreen_jpeg_ = on;
}

void IBClient::RefreshScreenImage() {
  QZ_LOG(Log(), LOG_DEBUG, "RefreshScreenImage sock:%d", GetSocket());
  pool_->RefreshScreen(this);
}

void IBClient::SetCursorPosition(CapturePoint* point) {
  if (point)
    QZ_LOG(Log(), LOG_DEBUG, "SetCursorPosition (%d,%d) sock:%d", static_cast<int>(point->x),
           static_cast<int>(point->y), GetSocket());
  pool_->SetCursorPosition(this, point);
}

void IBClient::SetCursorScale(double scale) {
  QZ_LOG(Log(), LOG_INFO, "SetCursorScale %0.2f sock:%d", scale, GetSocket());
  pool_->SetCursorScale(this, scale);
}

// ---- start ------------------------------------------------------------------------------------

int IBClient::Start(int receiver_width, int receiver_height, int bpp, int position, int coding,
                    bool alpha, float scale, int aspect_mode, int overscan_width,
                    int overscan_height) {
  // Stop takes control_lock_ again below, so the lock has to allow re-entry by the thread that
  // holds it.
  Lock control(control_lock_);
  // Clears the lowest bit, rounding down to an even width: 101 becomes 100.
  overscan_width &= ~1;
  QZ_LOG(Log(), LOG_DEBUG,
         "Start devw:%d devh:%d bpp:%d split:0x%02X fmt:%d 32alpha:%d dow:%d doh:%d sock:%d",
         receiver_width, receiver_height, bpp, position, coding, alpha ? 1 : 0, overscan_width,
         overscan_height, GetSocket());
  // Joins the previous stream's threads before the fields and buffers they read are changed.
  // Passing false skips the pause after a recent large block.
  Stop(false);
  coding_ = coding;

  // Every failure of an encoder plug-in is reported as its coding's library code, with the
  // loader's detail.
  switch (coding) {
    case IB_CODING_JPEG:
      SetRectDist(fullscreen_jpeg_ ? 10000 : 128);
      if (picpack_->Open() != velmora::platform::PluginStatus::kOk)
        return FailStart(SDK_E_JPEG_LIBRARY, picpack_->detail());
      // Overrides the caller's depth, and must do so before the frame size, the pool's bit count
      // and the buffers are worked out from bpp.
      bpp = 32;
      break;
    case IB_CODING_H264:
      SetRectDist(10000);
      // Only bound here: opening the encoder needs the output size, which is known further down.
      if (avcpack_->Bind() != velmora::platform::PluginStatus::kOk)
        return FailStart(SDK_E_H264_LIBRARY, avcpack_->detail());
      bpp = 32;
      break;
    case IB_CODING_LZO:
      SetRectDist(32);
      break;
    default:
      return FailStart(SDK_E_INIT_OBJECT, "coding " + std::to_string(coding));
  }

  refinement_history_.clear();
  pool_->SetWindowCapture(this, window_, window_flag_);
  pool_->SetScreenCapture(this, screen_);
  pool_->SetRotation(this, rotation_);
  pool_->SetCursorMode(this, cursor_mode_);
  pool_->SetBitBltFlag(this, bitblt_flag_);

  StreamGeometryInput in;
  in.receiver_width = receiver_width;
  in.receiver_height = receiver_height;
  // An image file has no capture size to query, so the receiver's own size stands in as the source
  // size.
  if (image_path_.empty()) {
    pool_->QueryCaptureSize(this, in.source_width, in.source_height);
  } else {
    in.source_width = receiver_width;
    in.source_height = receiver_height;
  }
  in.scale = scale;
  in.position = position;
  in.coding = coding;
  in.aspect_mode = aspect_mode;
  in.overscan_width = overscan_width;
  in.overscan_height = overscan_height;
  const StreamGeometry geometry = ComputeStreamGeometry(in);
  QZ_LOG(Log(), LOG_DEBUG, "Start CalcSize x:%d y:%d wndw:%d wndh:%d outw:%d outh:%d sock:%d",
         geometry.x, geometry.y, geometry.scaled_width, geometry.scaled_height,
         geometry.output.width, geometry.output.height, GetSocket());
  // Nothing to capture into (a tiny or empty source or area): no stream rather than a capture of
  // no pixels.
  if (geometry.output.width <= 0 || geometry.output.height <= 0)
    return FailStart(SDK_E_CAPTURE_OPEN, "output size " + std::to_string(geometry.output.width) +
                                             "x" + std::to_string(geometry.output.height));

  const size_t frame_bytes = size_t(bpp) * geometry.output.width * geometry.output.height / 8;
  // An all-zero frame is the reference: IBCallback drops a frame whose bytes match it. An empty
  // reference turns the test off.
  if (window_ != 0 && !window_flag_)
    black_reference_.assign(frame_bytes, 0);
  else
    black_reference_.clear();

  pool_->SetBitCount(this, static_cast<uint16_t>(bpp));
  const int opened = pool_->Open(this, this, geometry.output.width, geometry.output.height);
  if (opened < 0)
    return FailStart(image_path_.empty() ? SDK_E_CAPTURE_OPEN : SDK_E_JPEG_FILE_ENGINE,
                     std::to_string(opened));
  // The output size is the starting value; the pool may report wider rows, and AllocateBuffers
  // sizes the ring from the result.
  frame_buffer_width_ = geometry.output.width;
  frame_buffer_height_ = geometry.output.height;
  pool_->GetFrameBufSize(this, frame_buffer_width_, frame_buffer_height_);

  sent_bytes_ = 0;
  geometry_ = geometry;
  position_ = position;
  bpp_ = bpp;
  alpha_ = alpha;
  // Zero also means that nothing has been acknowledged yet, and ProcessBlock does not wait on the
  // window until that changes.
  last_ack_ = 0;
  sequence_ = 0;
  ForgetAwaitedAcknowledgements();
  timing_sum_ = timing_count_ = window_start_ = 0;
  completed_frames_ = 0;
  network_quality_ = 100;
  // A split position gets a quarter of the buffer size per block: 65536 bytes become 16384.
  max_block_bytes_ = IsSplitPosition(position) ? buffer_size_ / 4 : buffer_size_;

  if (coding == IB_CODING_H264 &&
      avcpack_->Open(geometry.output.width, geometry.output.height, jpeg_quality_) !=
          velmora::platform::PluginStatus::kOk)
    return FailStart(SDK_E_H264_LIBRARY, avcpack_->detail());
  if (const int status = AllocateBuffers(); status != 0)
    return status;

  {
    // Leftover blocks hold offsets into the previous ring, so they must go before any new thread
    // can look at the queue.
    Lock lock(queue_lock_);
    queue_.clear();
  }
  busy_ = false;
  refresh_wanted_ = false;
  // Cleared only after the state is reset and before the threads start; were it still set,
  // WaitForBlock would return null and the encode thread would end at once.
  stopping_ = false;
  QZ_LOG(Log(), LOG_DEBUG, "Start vars fbw:%d fbh:%d maxfb:%d sock:%d", frame_buffer_width_,
         frame_buffer_height_, max_block_bytes_, GetSocket());
  // The encode thread runs before the capture starts: a source may deliver its first frame from
  // inside Start, and that frame needs a consumer.
  try {
    m_pEncodeThread = std::make_unique<boost::thread>([this] {
      velmora::platform::NameCurrentThread("vm-encode");
      WriteImageBlock();
    });
  } catch (const std::exception&) {
    return FailStart(SDK_E_CREATE_OBJECT, "m_pEncodeThread");
  }
  // Workers encode queued JPEG blocks ahead, while the encode thread alone sends them in queue
  // order. It encodes the front block itself if no worker has claimed it.
  if (coding_ == IB_CODING_JPEG) {
    if (const int status = StartEncodeWorkers(); status != 0)
      return status;
  }
  if (!pool_->Start(this))
    return FailStart(SDK_E_CAPTURE_START);
  return SetError(0);
}

// Each failed allocation halves max_block_bytes_ and tries again, which shrinks both LZO buffers.
// From 65536 the limits tried are 32768, 16384, 8192 and 4096; a failure below 8192 ends the
// start.
int IBClient::AllocateBuffers() {
  const size_t rows = static_cast<size_t>(geometry_.output.height);
  for (;;) {
    try {
      if (coding_ == IB_CODING_LZO) {
        // The ring holds one cut piece at most; the compressed block goes to a buffer of its own
        // sized by the compressor's bound, so no block can outgrow either.
        const size_t cap =
            std::min<size_t>(max_block_bytes_, size_t(bpp_) * frame_buffer_width_ * rows / 8);
        frame_buffer_.assign(cap, 0);
        encoder_output_.assign(velmora::platform::Lzo1xBound(cap), 0);
        ring_cap_ = cap;
      } else {
        // Rows are rounded up to a multiple of 16, so 1080 become 1088. At 1920 pixels and 32 bits
        // that is 8355840 bytes against 8294400 for the frame, leaving 61440 bytes behind the
        // ring.
        const size_t bytes = size_t(bpp_) * frame_buffer_width_ * ((rows + 15) / 16 * 16) / 8;
        const size_t frame = size_t(bpp_) * frame_buffer_width_ * rows / 8;
        // JPEG: room for the frames encoded side by side; the rows that round the last one up
        // to whole macroblocks stay behind the ring.
        const size_t frames = coding_ == IB_CODING_JPEG ? kJpegRingFrames : 1;
        frame_buffer_.assign(bytes + (frames - 1) * frame, 0);
        // A tiny picture's JPEG or H.264 stream carries tables and parameter sets that can
        // outweigh its pixels.
        encoder_output_.assign(bytes + 65536, 0);
        ring_cap_ = std::min(bytes, frame) + (frames - 1) * frame;
      }
      send_buffer_.clear();
      send_buffer_.reserve(encoder_output_.size() + 128);
      return 0;
    } catch (const std::bad_alloc&) {
      // Whatever was allocated is released first, so the smaller attempt can use that memory.
      frame_buffer_ = {};
      encoder_output_ = {};
      if (max_block_bytes_ < 8192)
        return FailStart(SDK_E_OUT_OF_MEMORY, std::to_string(max_block_bytes_));
      max_block_bytes_ /= 2;
    }
  }
}

int IBClient::StartEncodeWorkers() {
  try {
    for (int i = 0; i < kJpegEncodeWorkers; ++i) {
      auto encoder = std::make_unique<velmora::platform::PicPackEncoder>(picpack_path_);
      if (encoder->Open() != velmora::platform::PluginStatus::kOk)
        return FailStart(SDK_E_JPEG_LIBRARY, encoder->detail());
      // The thread refers to the encoder object, not to its slot in worker_encoders_, so the
      // reference survives when the vector grows.
      velmora::platform::PicPackEncoder& own = *encoder;
      worker_encoders_.push_back(std::move(encoder));
      encode_workers_.push_back(std::make_unique<boost::thread>([this, &own] {
        velmora::platform::NameCurrentThread("vm-jpeg");
        EncodeAhead(own);
      }));
    }
  } catch (const std::exception&) {
    return FailStart(SDK_E_CREATE_OBJECT, "encode worker");
  }
  return 0;
}

// Common exit for a failed start, usable at any stage: it wakes and joins whatever threads exist,
// then records the error. Start must return right after it.
int IBClient::FailStart(int code, const std::string& detail) {
  // A waiter holds queue_lock_ from testing the flag until it sleeps. Taking that lock between
  // setting the flag and notifying means the waiter either sees the flag or is already asleep to
  // be woken.
  stopping_ = true;
  { Lock lock(queue_lock_); }
  data_ready_.notify_all();
  queue_empty_.notify_all();
  pool_->Stop(this);
  StopEncodeThread();
  // Freed only after the join, because the encoding threads read pixels from the ring without
  // holding a lock.
  frame_buffer_ = {};
  encoder_output_ = {};
  black_reference_ = {};
  return SetError(code, detail);
}

// ---- stop and pause ---------------------------------------------------------------------------

bool IBClient::Stopping() {
  return stopping_.load(std::memory_order_acquire);
}

// Can be called on a stream that is already stopped: the pool is then left alone and there are no
// threads to join.
int IBClient::Stop(bool wait) {
  Lock control(control_lock_);
  QZ_LOG(Log(), LOG_DEBUG, "Stop %d sock:%d", IsConnected() ? pool_->GetState(this) : 200,
         GetSocket());
  // Waiters see the flag under their own locks, so none misses the wake-up.
  stopping_ = true;
  { Lock lock(queue_lock_); }
  data_ready_.notify_all();
  queue_empty_.notify_all();
  { Lock lock(ack_lock_); }
  // The encode thread may be sitting in WaitForAcknowledgement, which also ends on the stop flag.
  ack_condition_.notify_all();
  if (pool_->GetState(this) != STATUS_STOPPED)
    pool_->Stop(this);
  // A stopped stream waits for nothing: the receiver need not take what was still under way.
  ForgetAwaitedAcknowledgements();
  if (wait) {
    // The receiver gets time to take the last large block before the stream goes quiet.
    const uint32_t since = NowMs() - last_large_send_;
    // Tops the time since the last large send up to one second: a block sent 300 ms ago gives a
    // sleep of 700 ms. Zero means no large block was sent.
    if (last_large_send_ != 0 && since < 1000)
      GetClock().SleepFor(std::chrono::milliseconds(1000 - since));
  }
  StopEncodeThread();
  return SetError(0);
}

// The caller must set stopping_ and notify the waiters first, or the joins would not return. It
// must not run on the encode thread or a worker, which would join itself.
void IBClient::StopEncodeThread() {
  std::unique_ptr<boost::thread> thread = std::move(m_pEncodeThread);
  if (thread && thread->joinable())
    thread->join();
  std::vector<std::unique_ptr<boost::thread>> workers = std::move(encode_workers_);
  encode_workers_.clear();
  for (auto& worker : workers) {
    if (worker->joinable())
      worker->join();
  }
  // Workers use these encoders by reference, so they are destroyed only once every worker has been
  // joined.
  worker_encoders_.clear();
  {
    Lock lock(queue_lock_);
    spare_outputs_.clear();
  }
  picpack_->Close();
  avcpack_->Close();
}

int IBClient::Pause() {
  Lock control(control_lock_);
  QZ_LOG(Log(), LOG_DEBUG, "Pause %d sock:%d", pool_->GetState(this), GetSocket());
  if (pool_->GetState(this) == STATUS_RUNNING) {
    // The state has to change before the wake-up, since WaitForAcknowledgement gives up its wait
    // when the state is no longer running.
    pool_->Pause(this);
    { Lock lock(ack_lock_); }
    ack_condition_.notify_all();
    Lock lock(queue_lock_);
    // Waits up to ten seconds for the block in progress; FinishBlock clears busy_ and signals.
    // Blocks still queued are then discarded by WriteImageBlock unless they belong to a refresh.
    queue_empty_.wait_for(lock, std::chrono::seconds(10), [this] { return !busy_.load(); });
  }
  return SetError(0);
}
