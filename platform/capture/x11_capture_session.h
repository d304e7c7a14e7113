// One X11 connection set up for capturing one screen area or window: the shared-memory picture,
// the damage object that reports changes, and the cursor image and position.
#pragma once

#include <memory>
#include <vector>

#include "platform/capture/frame_buffer_base.h"
#include "platform/capture/frame_geometry.h"
#include "platform/capture/pixel_convert.h"

namespace velmora::platform {

struct CaptureTarget {
  int screen = 0;
  CaptureWindow window = 0;
  bool own_content = false;
};

class X11CaptureSession {
 public:
  // 0 and a session, or a GrabbrOpenError code.
  static int Create(const CaptureTarget& target, std::unique_ptr<X11CaptureSession>& session);
  // Size of the target and bits per pixel of the screen, on a short-lived connection.
  static bool QuerySourceSize(const CaptureTarget& target, int& width, int& height, int& bits);

  ~X11CaptureSession();
  X11CaptureSession(const X11CaptureSession&) = delete;
  X11CaptureSession& operator=(const X11CaptureSession&) = delete;

  int width() const;
  int height() const;
  // File descriptor that becomes readable when the server sends events.
  int ConnectionFd() const;
  // Reads every queued event: the changed areas they report (source pixels) are added to damage,
  // which stays bounded however many arrive.
  void DrainEvents(std::vector<PixelRect>& damage, bool& pointer_moved, bool& cursor_changed);
  // Lets the server report again changes where it has reported some already. Grab does so before
  // reading; until then, repeated changes in reported areas cost no events.
  void ResetDamage();
  // Reads source areas into the picture, with as few requests as it takes; false when the server
  // refused. Changes reported so far are cleared first, so that later ones are reported again.
  bool Grab(const std::vector<PixelRect>& areas);
  SourcePicture Picture() const;
  // The picture's pixels, for a frame that is the picture itself.
  uint8_t* PicturePixels();
  // Pointer position in source pixels.
  bool QueryPointer(int& x, int& y);
  bool FetchCursor(CursorPicture& cursor);
  // Sends the buffered requests. Xlib may read arriving events while doing so: true when events
  // now wait in its queue, which polling the connection would not see.
  bool Flush();

 private:
  struct Impl;
  explicit X11CaptureSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::platform
