/*
 * Keeps a 32-bit source picture in memory, paints rectangles into it and sends the changed parts,
 * converted to the output format, to a capture callback. Open fixes the geometry and output
 * buffer, Start sets the running state, and Deliver is the common path from changed source
 * rectangles to delivered blocks. In scripted mode Paint and RefreshScreen call Deliver directly;
 * otherwise MotionLoop paints and delivers on its own thread. frame_mutex_ covers painting and
 * delivery, while wake_mutex_ and wake_ time the motion thread and end it.
 */
#include "platform/capture/synthetic_frame_source.h"

#include <chrono>
#include <cstring>

#include "platform/capture/block_delivery.h"
#include "platform/core/thread_name.h"

namespace velmora::platform {

namespace {

// A steady clock keeps elapsed times from jumping when the system time is changed.
long NowMs() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

SyntheticFrameSource::SyntheticFrameSource(int source_width, int source_height, Motion motion)
    : source_width_(source_width),
      source_height_(source_height),
      motion_(motion),
      source_(size_t(source_width) * source_height * 4, 0) {}

// Close joins the motion thread while the members it uses still exist.
SyntheticFrameSource::~SyntheticFrameSource() {
  Close();
}

// An odd number of quarter turns swaps the sides: a 1920x1080 source is reported as 1080x1920.
void SyntheticFrameSource::GetWindowSize(int& width, int& height) {
  const bool swapped = QuarterTurns(rotation_) % 2 == 1;
  width = swapped ? source_height_ : source_width_;
  height = swapped ? source_width_ : source_height_;
}

// Formats other than the two 16-bit ones select 32-bit output. Open copies these settings into
// out_, so a change made after it waits for the next Open.
void SyntheticFrameSource::SetColorFormat(COLOR_FORMAT format) {
  bit_count_ = format == COLOR_FORMAT_RGB555 || format == COLOR_FORMAT_RGB565 ? 16 : 32;
  rgb565_ = format == COLOR_FORMAT_RGB565;
}

int SyntheticFrameSource::Open(CaptureCallback callback, void* user_data, int width, int height) {
  Close();
  if (source_width_ <= 0 || source_height_ <= 0)
    return -3;
  boost::lock_guard<boost::mutex> lock(frame_mutex_);
  geometry_ = FrameGeometry(source_width_, source_height_, rotation_, width, height);
  out_.width = geometry_.output_width();
  out_.height = geometry_.output_height();
  out_.bits_per_pixel = bit_count_;
  out_.rgb565 = rgb565_;
  // Sized before its address is taken, since assign may move the buffer.
  frame_.assign(size_t(out_.stride()) * out_.height, 0);
  out_.pixels = frame_.data();
  callback_ = callback;
  user_data_ = user_data;
  opened_ = true;
  first_cap_time_ = 0;
  return 0;
}

void SyntheticFrameSource::GetFrameBufSize(int& row_pixels, int& rows) {
  boost::lock_guard<boost::mutex> lock(frame_mutex_);
  // Row length in pixels including padding: a 16-bit row 101 pixels wide takes 204 bytes, which
  // gives 102.
  row_pixels = opened_ ? out_.stride() / (out_.bits_per_pixel / 8) : 0;
  rows = opened_ ? out_.height : 0;
}

bool SyntheticFrameSource::Start() {
  {
    boost::lock_guard<boost::mutex> lock(frame_mutex_);
    if (!opened_)
      return false;
  }
  state_ = STATUS_RUNNING;
  if (motion_ == Motion::kScripted) {
    Deliver({{0, 0, source_width_ - 1, source_height_ - 1}}, true);
    return true;
  }
  if (!thread_.joinable()) {
    {
      std::lock_guard lock(wake_mutex_);
      stop_thread_ = false;
    }
    // Satisfies the first wait in MotionLoop at once, so the first frame is a full refresh without
    // a frame interval of delay.
    refresh_pending_ = true;
    thread_ = boost::thread([this] { MotionLoop(); });
  }
  return true;
}

void SyntheticFrameSource::RefreshScreen() {
  if (motion_ == Motion::kScripted) {
    Deliver({{0, 0, source_width_ - 1, source_height_ - 1}}, true);
    return;
  }
  refresh_pending_ = true;
  wake_.notify_all();
}

// The exchange succeeds only from the running state, so pausing a stopped source leaves it
// stopped.
void SyntheticFrameSource::Pause() {
  int running = STATUS_RUNNING;
  state_.compare_exchange_strong(running, STATUS_PAUSED);
}

void SyntheticFrameSource::Resume() {
  int paused = STATUS_PAUSED;
  state_.compare_exchange_strong(paused, STATUS_RUNNING);
}

void SyntheticFrameSource::Stop() {
  state_ = STATUS_STOPPED;
  {
    std::lock_guard lock(wake_mutex_);
    stop_thread_ = true;
  }
  wake_.notify_all();
  // A thread cannot join itself, so a Stop made on the motion thread just sets the flag and lets
  // the loop end later.
  if (thread_.joinable() && thread_.get_id() != boost::this_thread::get_id())
    thread_.join();
}

void SyntheticFrameSource::Close() {
  // Must come before frame_mutex_ is taken: the motion thread needs that mutex to finish its
  // frame, and joining it while holding the mutex would deadlock.
  Stop();
  boost::lock_guard<boost::mutex> lock(frame_mutex_);
  opened_ = false;
  frame_.clear();
  out_.pixels = nullptr;
}

// The caller holds frame_mutex_. Corners are inclusive, and parts outside the picture are clipped
// away.
void SyntheticFrameSource::PaintSource(const PixelRect& wanted, uint32_t bgrx) {
  const PixelRect r = Intersect(wanted, {0, 0, source_width_ - 1, source_height_ - 1});
  for (int y = r.y1; y <= r.y2 && !r.IsEmpty(); ++y)
    for (int x = r.x1; x <= r.x2; ++x)
      std::memcpy(&source_[(size_t(y) * source_width_ + x) * 4], &bgrx, 4);
}

void SyntheticFrameSource::Paint(const std::vector<PixelRect>& rects, uint32_t bgrx) {
  {
    boost::lock_guard<boost::mutex> lock(frame_mutex_);
    for (const auto& r : rects)
      PaintSource(r, bgrx);
  }
  Deliver(rects, false);
}

uint32_t SyntheticFrameSource::SourcePixel(int x, int y) const {
  uint32_t p;
  std::memcpy(&p, &source_[(size_t(y) * source_width_ + x) * 4], 4);
  return p;
}

void SyntheticFrameSource::Deliver(std::vector<PixelRect> source_rects, bool refresh) {
  // The exchange stands first so that a pending request is consumed even when refresh is already
  // true; otherwise the next frame would repeat it.
  refresh = refresh_pending_.exchange(false) || refresh;
  if (refresh)
    source_rects = {{0, 0, source_width_ - 1, source_height_ - 1}};
  // While paused, ordinary changes are dropped but a refresh still goes out; once stopped, neither
  // does.
  if (state_ != STATUS_RUNNING && !refresh)
    return;
  if (state_ == STATUS_STOPPED)
    return;
  boost::lock_guard<boost::mutex> lock(frame_mutex_);
  if (!opened_)
    return;
  const long now = NowMs();
  if (first_cap_time_ == 0)
    first_cap_time_ = now;
  std::vector<PixelRect> changed;
  for (const auto& r : source_rects)
    changed.push_back(geometry_.SourceToOutput(r));
  changed = MergeCloseRects(std::move(changed), refresh ? 0 : rect_dist_.load());
  const SourcePicture picture{source_.data(), source_width_, source_height_, source_width_ * 4};
  for (const auto& r : changed)
    ConvertRect(picture, geometry_, out_, r);
  const int format = out_.bits_per_pixel == 16
                         ? (out_.rgb565 ? COLOR_FORMAT_RGB565 : COLOR_FORMAT_RGB555)
                         : COLOR_FORMAT_RGB32;
  const DeliveredFrame frame{.pixels = frame_.data(),
                             .width = out_.width,
                             .height = out_.height,
                             .bits_per_pixel = out_.bits_per_pixel,
                             .output_format = format,
                             .elapsed_ms = int(now - first_cap_time_),
                             .refresh = refresh};
  // Runs with frame_mutex_ held, and that mutex is not recursive, so a callback run from here must
  // not call Paint, Close or GetFrameBufSize.
  const int count = DeliverFrameBlocks(frame, changed, {callback_, user_data_});
  blocks_delivered_ += count;
  if (count > 0)
    ++frames_delivered_;
}

void SyntheticFrameSource::MotionLoop() {
  NameCurrentThread("vm-synthetic");
  const int square = std::max(1, std::min(source_width_, source_height_) / 16);
  for (;;) {
    {
      std::unique_lock lock(wake_mutex_);
      const int fps = max_fps_ > 0 ? max_fps_.load() : 1000;
      // The timeout sets the frame rate: 30 fps waits 33 ms, and a limit of zero or less waits 1
      // ms. A stop or refresh ends the wait early.
      wake_.wait_for(lock, std::chrono::milliseconds(1000 / fps),
                     [this] { return stop_thread_ || refresh_pending_.load(); });
      if (stop_thread_)
        return;
    }
    ++step_;
    // The factor runs from 1 to 8, so consecutive frames differ: step 1 gives 0x00204060, step 8
    // gives 0x00102030.
    const uint32_t colour = 0x00102030u * uint32_t(step_ % 8 + 1);
    std::vector<PixelRect> changed;
    if (motion_ == Motion::kFullScreen) {
      changed.push_back({0, 0, source_width_ - 1, source_height_ - 1});
    } else {
      const int span = std::max(1, source_width_ - square);
      const int x = (step_ * square / 2) % span;
      const int y = (source_height_ - square) / 2;
      // For a 640x480 source the square is 30 and the step 15 pixels: step 1 changes x 15 to 59
      // and y 225 to 254, and at step 41 x wraps to 5.
      changed.push_back({x, y, x + square - 1 + square / 2, y + square - 1});
    }
    {
      boost::lock_guard<boost::mutex> lock(frame_mutex_);
      for (const auto& r : changed)
        PaintSource(r, colour);
    }
    Deliver(changed, false);
  }
}

}  // namespace velmora::platform
