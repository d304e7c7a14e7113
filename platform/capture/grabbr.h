// Screen and window capture on X11: MIT-SHM for pixels, XDamage for what changed, the XFixes
// cursor image drawn into the frame, XRandR monitors as screens. Each capture has its own display
// connection and its own thread, which sleeps until the X server reports a change (or a marker
// is due), so an idle screen costs next to nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>

#include "platform/capture/frame_buffer_base.h"

// Results of CGrabbr::Open.
enum GrabbrOpenError : int {
  GRABBR_E_NO_DISPLAY = -1,    // no X display could be opened
  GRABBR_E_EXTENSION = -2,     // XDamage or XFixes missing
  GRABBR_E_SOURCE = -3,        // no such screen or window
  GRABBR_E_PIXEL_FORMAT = -4,  // the screen is not 24/32-bit true colour
  GRABBR_E_MEMORY = -5,        // frame or shared-memory buffers not allocated
  GRABBR_E_THREAD = -6,        // wake-up pipe not created
};

namespace velmora::platform {
class X11CaptureSession;
struct DeliveredFrame;
struct PixelRect;
}  // namespace velmora::platform

class CGrabbr : public CFrameBufferBase {
 public:
  CGrabbr();
  ~CGrabbr() override;
  CGrabbr(const CGrabbr&) = delete;
  CGrabbr& operator=(const CGrabbr&) = delete;

  void SetCursorMode(bool draw_cursor) override;
  void SetScreenCapture(int screen) override;
  // own_content: read the window's own pixels; otherwise the screen area the window covers.
  void SetWindowCapture(CaptureWindow window, bool own_content) override;
  // Kept for callers; X11 capture always includes every window on screen.
  void SetBitBltFlag(unsigned long rop) override;
  void SetRotation(int rotation) override;
  void GetWindowSize(int& width, int& height) override;
  void GetWindowBitCount(unsigned short& bits) override;
  void SetMaxFPS(int fps) override;
  void SetMaxMouseFPS(int fps) override;
  void SetColorFormat(COLOR_FORMAT format) override;
  void SetRectDist(int distance) override;
  // Longest time without a block while running: a marker block is sent when nothing changed.
  void SetMaxFrameTime(int ms) override;
  int Open(CaptureCallback callback, void* user_data, int width, int height) override;
  void GetFrameBufSize(int& row_pixels, int& rows) override;
  long GetFirstCapTime() override;
  bool Start() override;
  void RefreshScreen() override;
  void Pause() override;
  void Resume() override;
  STATUS GetStatus() override;
  void SetCursorScale(double scale) override;
  // Draws the cursor at this point (source pixels) until the pointer moves by itself.
  void SetCursorPosition(CapturePoint* point) override;
  void Stop() override;
  void Close() override;
  void SetBitCount(unsigned short bits) override;
  void Set16BitRGB(bool rgb565) override;

 private:
  struct Frame;

  void CaptureLoop();
  void DeliverFrame(std::vector<velmora::platform::PixelRect>& damage, bool whole, bool refresh,
                    bool cursor_moved, bool cursor_changed);
  void DeliverMarker();
  // The output frame as every block of one delivery describes it.
  velmora::platform::DeliveredFrame DeliveredOutput(int elapsed_ms, bool refresh) const;
  void SaveUnderCursor(const velmora::platform::PixelRect& rect);
  void RestoreUnderCursor();
  void Wake();
  void JoinCaptureThread();

  // Settings; written by the owner's thread, read by the capture thread.
  std::atomic<bool> cursor_mode_{true};
  std::atomic<int> screen_{0};
  std::atomic<CaptureWindow> window_{0};
  std::atomic<bool> own_content_{false};
  std::atomic<unsigned long> rop_{0};
  std::atomic<int> rotation_{0};
  std::atomic<int> max_fps_{30};
  std::atomic<int> max_mouse_fps_{70};
  std::atomic<int> rect_dist_{32};
  std::atomic<int> max_frame_time_{250};
  std::atomic<unsigned short> bit_count_{32};
  std::atomic<bool> rgb565_{false};
  std::atomic<double> cursor_scale_{1.0};
  std::atomic<bool> cursor_override_{false};
  std::atomic<long> cursor_override_x_{0};
  std::atomic<long> cursor_override_y_{0};

  std::atomic<int> state_{STATUS_STOPPED};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> refresh_requested_{false};
  std::atomic<long> first_cap_time_{0};

  std::unique_ptr<velmora::platform::X11CaptureSession> session_;
  std::unique_ptr<Frame> frame_;
  boost::thread capture_thread_;
  int wake_pipe_[2] = {-1, -1};
};
