/*
 * Runs a capture on its own thread and passes changed areas of the output frame to a callback.
 * Open builds the session and frame, Start launches CaptureLoop, and Close joins the thread before
 * freeing what it uses. Setters store atomics, and those that can alter what is due also write to
 * a pipe that ends the loop's sleep. The loop chooses between a frame, a cursor update and a
 * marker; DeliverFrame then grabs, converts, draws the cursor and delivers.
 */
#include "platform/capture/grabbr.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/capture/block_delivery.h"
#include "platform/capture/frame_geometry.h"
#include "platform/capture/pixel_convert.h"
#include "platform/capture/x11_capture_session.h"
#include "platform/core/thread_name.h"

using velmora::platform::CaptureTarget;
using velmora::platform::CursorPicture;
using velmora::platform::DeliverFrameBlocks;
using velmora::platform::DeliverFrameMarker;
using velmora::platform::FrameGeometry;
using velmora::platform::OutputFrame;
using velmora::platform::PixelRect;
using velmora::platform::X11CaptureSession;

namespace {

// Uses the steady clock, so setting the system time can't disturb the intervals.
long NowMs() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Zero means no rate limit. The division rounds down: 30 per second gives 33 ms, 70 gives 14 ms.
int IntervalMs(int per_second) {
  return per_second > 0 ? 1000 / per_second : 0;
}

}  // namespace

// The output frame and what the capture thread remembers between frames.
struct CGrabbr::Frame {
  FrameGeometry geometry;
  // When the output is the source pixel for pixel in the same layout, the frame is the session's
  // picture itself and pixels stays empty: nothing is copied between the grab and the consumer.
  bool is_picture = false;
  std::vector<uint8_t> pixels;
  OutputFrame out;
  COLOR_FORMAT format = COLOR_FORMAT_RGB32;
  CaptureCallback callback = nullptr;
  void* user_data = nullptr;
  CursorPicture cursor;
  bool cursor_loaded = false;
  PixelRect cursor_drawn;  // output pixels
  // In a frame that is the picture: the pixels the drawn cursor covers, put back before the next
  // grab so that no cursor stays behind where the grab does not reach.
  std::vector<uint32_t> under_cursor;
  // Empty while no saved pixels wait to be put back.
  PixelRect under_cursor_rect;
  bool cursor_placed = false;  // drawn where SetCursorPosition put it, until the pointer moves
  int cursor_x = 0;
  int cursor_y = 0;
};

CGrabbr::CGrabbr() = default;

CGrabbr::~CGrabbr() {
  Close();
  if (capture_thread_.joinable())
    capture_thread_.detach();  // only when destroyed by itself
}

void CGrabbr::SetCursorMode(bool draw_cursor) {
  cursor_mode_ = draw_cursor;
  Wake();
}
// The source and rotation settings are read by Open, so a change leaves an open capture as it is
// and needs no wake-up.
void CGrabbr::SetScreenCapture(int screen) {
  screen_ = screen;
}
void CGrabbr::SetWindowCapture(CaptureWindow window, bool own_content) {
  window_ = window;
  own_content_ = own_content;
}
void CGrabbr::SetBitBltFlag(unsigned long rop) {
  rop_ = rop;
}
void CGrabbr::SetRotation(int rotation) {
  rotation_ = rotation;
}

void CGrabbr::GetWindowSize(int& width, int& height) {
  int bits = 0;
  X11CaptureSession::QuerySourceSize({screen_, window_, own_content_}, width, height, bits);
  if (velmora::platform::QuarterTurns(rotation_) % 2 == 1)
    std::swap(width, height);
}

void CGrabbr::GetWindowBitCount(unsigned short& bits) {
  int width = 0, height = 0, pixel_bits = 32;
  X11CaptureSession::QuerySourceSize({screen_, window_, own_content_}, width, height, pixel_bits);
  bits = static_cast<unsigned short>(pixel_bits);
}

void CGrabbr::SetMaxFPS(int fps) {
  max_fps_ = fps;
  Wake();
}
void CGrabbr::SetMaxMouseFPS(int fps) {
  max_mouse_fps_ = fps;
  Wake();
}

// Open copies the pixel format into the frame, so a later call takes effect at the next Open.
void CGrabbr::SetColorFormat(COLOR_FORMAT format) {
  if (format == COLOR_FORMAT_RGB555 || format == COLOR_FORMAT_RGB565) {
    bit_count_ = 16;
    rgb565_ = format == COLOR_FORMAT_RGB565;
  } else {
    bit_count_ = 32;
  }
}

void CGrabbr::SetRectDist(int distance) {
  rect_dist_ = distance;
}
void CGrabbr::SetMaxFrameTime(int ms) {
  max_frame_time_ = ms;
  Wake();
}
void CGrabbr::SetBitCount(unsigned short bits) {
  bit_count_ = bits == 16 ? 16 : 32;
}
void CGrabbr::Set16BitRGB(bool rgb565) {
  rgb565_ = rgb565;
}
void CGrabbr::SetCursorScale(double scale) {
  cursor_scale_ = scale > 0 ? scale : 1.0;
  Wake();
}

void CGrabbr::SetCursorPosition(CapturePoint* point) {
  if (!point)
    return;
  cursor_override_x_ = point->x;
  cursor_override_y_ = point->y;
  // Set after both coordinates, so a capture thread that sees the flag also sees the new point.
  cursor_override_ = true;
  Wake();
}

// Session and frame stay local until all steps have succeeded; on failure Close releases the pipe
// and the locals free themselves.
int CGrabbr::Open(CaptureCallback callback, void* user_data, int width, int height) {
  Close();
  // Non-blocking, so that the loop can empty the pipe without hanging and Wake never waits on a
  // full one.
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    return GRABBR_E_THREAD;
  std::unique_ptr<X11CaptureSession> session;
  const int result = X11CaptureSession::Create({screen_, window_, own_content_}, session);
  if (result < 0) {
    Close();
    return result;
  }
  auto frame = std::make_unique<Frame>();
  frame->geometry = FrameGeometry(session->width(), session->height(), rotation_, width, height);
  frame->out.width = frame->geometry.output_width();
  frame->out.height = frame->geometry.output_height();
  frame->out.bits_per_pixel = bit_count_;
  frame->out.rgb565 = rgb565_;
  frame->format =
      bit_count_ == 16 ? (rgb565_ ? COLOR_FORMAT_RGB565 : COLOR_FORMAT_RGB555) : COLOR_FORMAT_RGB32;
  const velmora::platform::SourcePicture picture = session->Picture();
  // The strides must match too, because the frame's row offsets are then applied directly to the
  // session's picture.
  frame->is_picture = frame->geometry.IsIdentity() && frame->out.bits_per_pixel == 32 &&
                      picture.stride == frame->out.stride();
  if (frame->is_picture) {
    frame->out.pixels = session->PicturePixels();
  } else {
    try {
      frame->pixels.assign(size_t(frame->out.stride()) * frame->out.height, 0);
    } catch (const std::bad_alloc&) {
      Close();
      return GRABBR_E_MEMORY;
    }
    frame->out.pixels = frame->pixels.data();
  }
  frame->callback = callback;
  frame->user_data = user_data;
  session_ = std::move(session);
  frame_ = std::move(frame);
  first_cap_time_ = 0;
  return 0;
}

void CGrabbr::GetFrameBufSize(int& row_pixels, int& rows) {
  if (!frame_) {
    row_pixels = rows = 0;
    return;
  }
  // Includes the row padding: a 16-bit row of 5 pixels takes 12 bytes, so this reports 6.
  row_pixels = frame_->out.stride() / (frame_->out.bits_per_pixel / 8);
  rows = frame_->out.height;
}

long CGrabbr::GetFirstCapTime() {
  return first_cap_time_;
}

bool CGrabbr::Start() {
  if (!session_)
    return false;
  if (capture_thread_.joinable()) {
    // Another consumer starts on a running capture: it needs a whole frame too.
    state_ = STATUS_RUNNING;
    refresh_requested_ = true;
    Wake();
    return true;
  }
  // Must be cleared before the thread exists, or a restart after Stop would leave the loop at
  // once.
  stop_requested_ = false;
  refresh_requested_ = true;  // the first frame is whole
  state_ = STATUS_RUNNING;
  try {
    capture_thread_ = boost::thread([this] { CaptureLoop(); });
  } catch (const boost::thread_resource_error&) {
    state_ = STATUS_STOPPED;
    return false;
  }
  return true;
}

// Requests made before the loop picks up the flag are served by one whole frame.
void CGrabbr::RefreshScreen() {
  refresh_requested_ = true;
  Wake();
}

void CGrabbr::Pause() {
  int running = STATUS_RUNNING;
  // Exchanged only from running, so a stopped source can't become paused.
  state_.compare_exchange_strong(running, STATUS_PAUSED);
}

void CGrabbr::Resume() {
  int paused = STATUS_PAUSED;
  if (state_.compare_exchange_strong(paused, STATUS_RUNNING))
    Wake();
}

STATUS CGrabbr::GetStatus() {
  return STATUS(state_.load());
}

// The flag comes before the wake-up, so the woken loop finds it set. Session and frame are kept,
// which lets Start run again without a new Open.
void CGrabbr::Stop() {
  state_ = STATUS_STOPPED;
  stop_requested_ = true;
  Wake();
  JoinCaptureThread();
}

void CGrabbr::JoinCaptureThread() {
  // A callback may stop its own source: the thread then ends after the callback returns.
  if (!capture_thread_.joinable() || capture_thread_.get_id() == boost::this_thread::get_id())
    return;
  capture_thread_.join();
}

void CGrabbr::Close() {
  Stop();
  if (capture_thread_.joinable())
    return;  // closed from the capture thread: kept until it ends
  // The capture thread uses both without a lock, so they may go only after it has been joined.
  session_.reset();
  frame_.reset();
  for (int& fd : wake_pipe_) {
    if (fd >= 0)
      close(fd);
    fd = -1;
  }
}

// The byte stays in the pipe until read, so a wake-up sent just before the loop enters poll isn't
// lost. A failed write on a full pipe does no harm, as the unread bytes already end the poll.
void CGrabbr::Wake() {
  if (wake_pipe_[1] < 0)
    return;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(wake_pipe_[1], &byte, 1);
}

// On each pass, wait is -1 to sleep until an event, 0 to act now, or the milliseconds left. With a
// 33 ms interval and the last frame at 1000, damage seen at 1010 waits 23 ms. Events arriving
// during that sleep start a new pass, which computes the wait again.
void CGrabbr::CaptureLoop() {
  velmora::platform::NameCurrentThread("vm-capture");
  std::vector<PixelRect> damage;
  bool pointer_moved = false;
  bool cursor_changed = true;
  long last_frame = 0;
  long last_cursor = 0;
  long last_delivery = NowMs();
  while (!stop_requested_) {
    session_->DrainEvents(damage, pointer_moved, cursor_changed);
    const long now = NowMs();
    const bool running = state_ == STATUS_RUNNING;
    const bool refresh = refresh_requested_;
    const bool cursor_on = cursor_mode_;
    const bool cursor_due =
        running && cursor_on && (pointer_moved || cursor_changed || cursor_override_.load());
    long wait = -1;
    // A frame goes before a cursor update because it draws the cursor too. While damage waits for
    // its turn, the cursor waits with it, and the mouse rate applies only when there is no damage.
    if (refresh || (running && !damage.empty())) {
      wait = std::max(0L, last_frame + IntervalMs(max_fps_) - now);
    } else if (cursor_due) {
      wait = std::max(0L, last_cursor + IntervalMs(max_mouse_fps_) - now);
    } else if (running && max_frame_time_ > 0) {
      wait = std::max(0L, last_delivery + max_frame_time_ - now);
    }
    if (wait == 0) {
      if (refresh || (running && !damage.empty())) {
        // Cleared before the grab, so a refresh requested during delivery gets a whole frame of
        // its own.
        refresh_requested_ = false;
        // The frame interval runs from the grab, not from the end of a delivery that the
        // consumer may hold up: otherwise its work lowers the frame rate below the cap.
        const long grabbed = NowMs();
        DeliverFrame(damage, refresh, refresh, pointer_moved, cursor_changed);
        damage.clear();
        // Frames keep to a grid of the interval, so a late wake-up or a slow grab does not push
        // every later frame back; a frame more than an interval late starts a new grid.
        const long interval = IntervalMs(max_fps_);
        // With a 33 ms interval and the last frame at 1000, a grab at 1040 is booked as 1033, so
        // the next is due at 1066 rather than 1073. A grab at 1070 is 70 ms on, past the limit of
        // 66, and is booked as 1070.
        last_frame = grabbed - last_frame < 2 * interval ? last_frame + interval : grabbed;
        last_cursor = grabbed;
        pointer_moved = cursor_changed = false;
      } else if (cursor_due) {
        // Damage is empty here, so the repaint is limited to the cursor's old and new places.
        DeliverFrame(damage, false, false, pointer_moved, cursor_changed);
        last_cursor = NowMs();
        pointer_moved = cursor_changed = false;
      } else {
        DeliverMarker();
      }
      // Restarts the marker's waiting time, even if the frame turned out to have no changed area.
      last_delivery = NowMs();
      continue;
    }
    if (session_->Flush())
      continue;  // events read while flushing: the connection would not wake the poll
    pollfd fds[2] = {{session_->ConnectionFd(), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    poll(fds, 2, int(wait));
    if (fds[1].revents & POLLIN) {
      // Takes out all pending bytes, so many wake-ups cost one pass.
      char buffer[64];
      while (read(wake_pipe_[0], buffer, sizeof buffer) > 0) {
      }
    }
  }
}

// The order matters: the saved pixels go back before the grab, or they would overwrite fresh ones,
// and the cursor is drawn after conversion, which would otherwise erase it. The areas the cursor
// leaves or enters join the changed list, so they are repainted and delivered as well.
void CGrabbr::DeliverFrame(std::vector<PixelRect>& damage, bool whole, bool refresh,
                           bool cursor_moved, bool cursor_changed) {
  Frame& f = *frame_;
  const PixelRect all_source{0, 0, session_->width() - 1, session_->height() - 1};
  const PixelRect all_output{0, 0, f.out.width - 1, f.out.height - 1};
  if (f.is_picture)
    RestoreUnderCursor();
  std::vector<PixelRect> grabbed = whole ? std::vector<PixelRect>{all_source} : damage;
  session_->Grab(grabbed);

  const long now = NowMs();
  // Zero stands for no capture yet; block times count from this first grab.
  if (first_cap_time_ == 0)
    first_cap_time_ = now;

  std::vector<PixelRect> changed;
  for (const auto& r : grabbed)
    changed.push_back(f.geometry.SourceToOutput(r));

  const bool cursor_on = cursor_mode_;
  const double cursor_scale = cursor_scale_;
  if (cursor_on) {
    // The picture is reused until its shape changes; a failed fetch is tried again at the next
    // frame.
    if (cursor_changed || !f.cursor_loaded)
      f.cursor_loaded = session_->FetchCursor(f.cursor);
    // The exchange uses up the request, and one made later stays for the next pass. A placed
    // cursor wins over a pointer movement reported for the same frame.
    if (cursor_override_.exchange(false)) {
      f.cursor_placed = true;
      f.cursor_x = int(cursor_override_x_.load());
      f.cursor_y = int(cursor_override_y_.load());
    } else if (cursor_moved) {
      f.cursor_placed = false;
    }
    if (!f.cursor_placed)
      session_->QueryPointer(f.cursor_x, f.cursor_y);
    const PixelRect now_at = velmora::platform::CursorOutputRect(f.cursor, f.geometry, f.cursor_x,
                                                                 f.cursor_y, cursor_scale);
    // A moved or resized cursor dirties both places. If it stayed put, its area needs repainting
    // only for a new picture. Empty rectangles added here are dropped by the merge.
    if (!(now_at == f.cursor_drawn)) {
      changed.push_back(Intersect(f.cursor_drawn, all_output));
      changed.push_back(Intersect(now_at, all_output));
    } else if (cursor_changed) {
      changed.push_back(Intersect(now_at, all_output));
    }
  } else if (!f.cursor_drawn.IsEmpty()) {
    // The cursor was switched off, so its last place must be shown again without it.
    changed.push_back(Intersect(f.cursor_drawn, all_output));
  }

  // A larger distance gives fewer blocks but resends unchanged pixels between them. In a whole
  // frame the full rectangle absorbs the others, leaving one block.
  changed = velmora::platform::MergeCloseRects(std::move(changed), whole ? 0 : rect_dist_.load());
  if (!f.is_picture) {
    const velmora::platform::SourcePicture picture = session_->Picture();
    for (const auto& r : changed)
      ConvertRect(picture, f.geometry, f.out, r);
  }
  f.cursor_drawn = {};
  if (cursor_on) {
    if (f.is_picture) {
      // The whole cursor again: outside the changed areas it lands on the pixels it covered
      // before, so what the consumer already has stays true.
      SaveUnderCursor(Intersect(velmora::platform::CursorOutputRect(
                                    f.cursor, f.geometry, f.cursor_x, f.cursor_y, cursor_scale),
                                all_output));
      CompositeCursor(f.cursor, f.geometry, f.out, f.cursor_x, f.cursor_y, cursor_scale,
                      all_output);
    } else {
      // Limited to the areas just converted: blending onto pixels that still hold the cursor would
      // darken its translucent edges a second time.
      for (const auto& r : changed)
        CompositeCursor(f.cursor, f.geometry, f.out, f.cursor_x, f.cursor_y, cursor_scale, r);
    }
    f.cursor_drawn = velmora::platform::CursorOutputRect(f.cursor, f.geometry, f.cursor_x,
                                                         f.cursor_y, cursor_scale);
  }
  if (changed.empty())
    return;

  DeliverFrameBlocks(DeliveredOutput(int(now - first_cap_time_), refresh), changed,
                     {f.callback, f.user_data});
}

// Expects a rectangle already clipped to the frame. Rows are packed without padding, one 32-bit
// word per pixel, which fits because a frame that is the picture has 32 bits.
void CGrabbr::SaveUnderCursor(const PixelRect& rect) {
  Frame& f = *frame_;
  f.under_cursor_rect = rect;
  f.under_cursor.clear();
  if (rect.IsEmpty())
    return;
  f.under_cursor.resize(size_t(rect.Width()) * rect.Height());
  const int stride = f.out.stride();
  for (int y = rect.y1; y <= rect.y2; ++y)
    std::memcpy(&f.under_cursor[size_t(y - rect.y1) * rect.Width()],
                f.out.pixels + size_t(y) * stride + size_t(rect.x1) * 4, size_t(rect.Width()) * 4);
}

void CGrabbr::RestoreUnderCursor() {
  Frame& f = *frame_;
  const PixelRect& rect = f.under_cursor_rect;
  if (rect.IsEmpty())
    return;
  const int stride = f.out.stride();
  for (int y = rect.y1; y <= rect.y2; ++y)
    std::memcpy(f.out.pixels + size_t(y) * stride + size_t(rect.x1) * 4,
                &f.under_cursor[size_t(y - rect.y1) * rect.Width()], size_t(rect.Width()) * 4);
  // Done last because rect refers to this field; afterwards a second restore does nothing.
  f.under_cursor_rect = {};
}

void CGrabbr::DeliverMarker() {
  const Frame& f = *frame_;
  const int elapsed = first_cap_time_ ? int(NowMs() - first_cap_time_) : 0;
  DeliverFrameMarker(DeliveredOutput(elapsed, false), {f.callback, f.user_data});
}

// Passes a pointer into the frame, not a copy, so the pixels are valid until a later frame changes
// them.
velmora::platform::DeliveredFrame CGrabbr::DeliveredOutput(int elapsed_ms, bool refresh) const {
  const Frame& f = *frame_;
  return {.pixels = f.out.pixels,
          .width = f.out.width,
          .height = f.out.height,
          .bits_per_pixel = f.out.bits_per_pixel,
          .output_format = f.format,
          .elapsed_ms = elapsed_ms,
          .refresh = refresh};
}
