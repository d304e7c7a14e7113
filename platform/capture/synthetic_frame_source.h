// A frame source that needs no display: its picture is painted by the caller (scripted changes
// delivered at once, on the caller's thread) or by its own thread (a moving square or a whole
// changing picture at the maximum frame rate). It scales, converts and cuts blocks the way the
// screen capture does, for tests and benchmarks of whatever consumes blocks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "platform/capture/frame_buffer_base.h"
#include "platform/capture/frame_geometry.h"
#include "platform/capture/pixel_convert.h"

namespace velmora::platform {

class SyntheticFrameSource : public CFrameBufferBase {
 public:
  enum class Motion { kScripted, kMovingSquare, kFullScreen };

  SyntheticFrameSource(int source_width, int source_height, Motion motion = Motion::kScripted);
  ~SyntheticFrameSource() override;

  // Scripted changes: paints source rectangles and, while running (or with a refresh pending),
  // delivers them as one frame on the calling thread.
  void Paint(const std::vector<PixelRect>& rects, uint32_t bgrx);
  int frames_delivered() const { return frames_delivered_; }
  int blocks_delivered() const { return blocks_delivered_; }
  // Reads a source pixel (B, G, R, X bytes).
  uint32_t SourcePixel(int x, int y) const;

  void SetRotation(int rotation) override { rotation_ = rotation; }
  void GetWindowSize(int& width, int& height) override;
  void SetMaxFPS(int fps) override { max_fps_ = fps; }
  void SetColorFormat(COLOR_FORMAT format) override;
  void SetRectDist(int distance) override { rect_dist_ = distance; }
  int Open(CaptureCallback callback, void* user_data, int width, int height) override;
  void GetFrameBufSize(int& row_pixels, int& rows) override;
  long GetFirstCapTime() override { return first_cap_time_; }
  bool Start() override;
  // Scripted: delivers the whole picture at once; threaded: with the next frame.
  void RefreshScreen() override;
  void Pause() override;
  void Resume() override;
  STATUS GetStatus() override { return STATUS(state_.load()); }
  void Stop() override;
  void Close() override;
  void SetBitCount(unsigned short bits) override { bit_count_ = bits == 16 ? 16 : 32; }
  void Set16BitRGB(bool rgb565) override { rgb565_ = rgb565; }

 private:
  void Deliver(std::vector<PixelRect> source_rects, bool refresh);
  void MotionLoop();
  void PaintSource(const PixelRect& rect, uint32_t bgrx);

  const int source_width_;
  const int source_height_;
  const Motion motion_;
  std::vector<uint8_t> source_;
  std::atomic<int> rotation_{0};
  std::atomic<int> max_fps_{30};
  std::atomic<int> rect_dist_{32};
  std::atomic<unsigned short> bit_count_{32};
  std::atomic<bool> rgb565_{false};
  std::atomic<int> state_{STATUS_STOPPED};
  std::atomic<bool> refresh_pending_{false};
  std::atomic<int> frames_delivered_{0};
  std::atomic<int> blocks_delivered_{0};
  std::atomic<long> first_cap_time_{0};

  // Guards the pictures and the delivery, which may come from the caller and the motion thread.
  boost::mutex frame_mutex_;
  FrameGeometry geometry_;
  std::vector<uint8_t> frame_;
  OutputFrame out_;
  CaptureCallback callback_ = nullptr;
  void* user_data_ = nullptr;
  bool opened_ = false;

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool stop_thread_ = false;
  boost::thread thread_;
  int step_ = 0;
};

}  // namespace velmora::platform
