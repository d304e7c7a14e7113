/*
 * Copies the pixels of a root-window area, or of one window's own content, into a 32-bit picture
 * that lives as long as the session. Create opens the connection, checks the pixel layout,
 * allocates the picture and subscribes to events. After that DrainEvents turns events into changed
 * rectangles, Grab reads chosen rectangles into the picture, and Picture exposes the result. The
 * damage_reported flag links DrainEvents to ResetDamage, which Grab runs before reading. X errors
 * arrive apart from return values, so steps that can be refused also ask the error trap. Nothing
 * here locks, so calls on one session must not overlap.
 */
#include "platform/capture/x11_capture_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/capture/damage_rects.h"
#include "platform/capture/grabbr.h"
#include "platform/x11/x11_error_trap.h"

namespace velmora::platform {

namespace {

// Holds an origin and a size, unlike PixelRect with its inclusive corners: x 10 and width 100
// cover columns 10 to 109.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The root-window area of a screen: the n-th monitor (primary first); screen 0 without monitors
// is the whole root window.
bool ScreenArea(Display* display, int screen, Area& area) {
  Window root = DefaultRootWindow(display);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  std::vector<Area> areas;
  for (int i = 0; i < count; ++i) {
    Area a{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    // With monitors A, B and C and B primary, the order becomes B, A, C: screen 0 is B and screen
    // 1 is A.
    if (monitors[i].primary)
      areas.insert(areas.begin(), a);
    else
      areas.push_back(a);
  }
  if (monitors)
    XRRFreeMonitors(monitors);
  if (screen >= 0 && screen < int(areas.size())) {
    area = areas[screen];
    return true;
  }
  if (screen == 0) {
    area = {0, 0, DisplayWidth(display, DefaultScreen(display)),
            DisplayHeight(display, DefaultScreen(display))};
    return true;
  }
  return false;
}

// The window belongs to another client and may vanish between the two requests, so the trap is
// asked after each.
bool WindowArea(X11ErrorTrap& trap, Window window, Area& area) {
  Display* display = trap.display();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || trap.TakeFailure())
    return false;
  int x = 0, y = 0;
  Window child;
  // The position in the attributes is relative to the parent window, so the window's own corner is
  // translated to root coordinates instead.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  area = {x, y, attributes.width, attributes.height};
  return !trap.TakeFailure();
}

bool TargetArea(X11ErrorTrap& trap, const CaptureTarget& target, Area& area) {
  if (target.window != 0)
    return WindowArea(trap, Window(target.window), area);
  return ScreenArea(trap.display(), target.screen, area);
}

}  // namespace

struct X11CaptureSession::Impl {
  Display* display = nullptr;
  std::unique_ptr<X11ErrorTrap> trap;  // for the connection's lifetime
  CaptureTarget target;
  Drawable drawable = 0;
  Area area;  // on the root window (or the window itself for its own content)
  Damage damage = 0;
  // Damage events arrived since the damage object was last cleared: the server reports only
  // changes outside the damage it holds, so it must be cleared before each read.
  bool damage_reported = false;
  int damage_event_base = 0;
  int fixes_event_base = 0;
  // Stays -1 when XInput 2 is unavailable, a value no extension event carries.
  int xi_opcode = -1;
  bool use_shm = false;
  XShmSegmentInfo picture_shm{};
  XShmSegmentInfo scratch_shm{};
  XImage* picture = nullptr;  // the whole area, in shared memory when possible
  std::vector<uint8_t> fallback_pixels;

  // Also cleans up a session that Create gave up halfway, hence the tests for what exists. Server
  // objects and shared memory go while the connection is open, and the trap goes before the
  // display it was built on.
  ~Impl() {
    if (!display)
      return;
    if (damage)
      XDamageDestroy(display, damage);
    DetachShm(picture_shm);
    DetachShm(scratch_shm);
    if (picture) {
      picture->data = nullptr;  // shared memory or fallback_pixels: not Xlib's to free
      XDestroyImage(picture);
    }
    trap.reset();
    XCloseDisplay(display);
  }

  void DetachShm(XShmSegmentInfo& shm) {
    if (shm.shmaddr == nullptr)
      return;
    if (use_shm)
      XShmDetach(display, &shm);
    // XShmDetach is merely buffered. The sync makes the server finish with the segment before it
    // is unmapped here.
    XSync(display, False);
    shmdt(shm.shmaddr);
    shm.shmaddr = nullptr;
  }

  // On failure the address is left null, the value DetachShm takes as nothing to release. The
  // server attaches after the segment is marked for removal, which Linux permits while this
  // process still has it mapped.
  bool AttachShm(XShmSegmentInfo& shm, size_t bytes) {
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm.shmid < 0)
      return false;
    shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes away with its last user, even after a crash.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shm.shmaddr = nullptr;
      return false;
    }
    shm.readOnly = False;
    // XShmAttach returns before the server has answered, so a refusal, for example from a server
    // on another machine, shows up in the trap.
    if (!XShmAttach(display, &shm) || trap->TakeFailure()) {
      shmdt(shm.shmaddr);
      shm.shmaddr = nullptr;
      return false;
    }
    return true;
  }

  // Origin of the area on the drawable, followed each time for a window shown on screen.
  void Origin(int& x, int& y) {
    if (target.window != 0 && !target.own_content) {
      Window child;
      XTranslateCoordinates(display, Window(target.window), DefaultRootWindow(display), 0, 0, &x,
                            &y, &child);
      return;
    }
    // A window's own content is read from the window itself, so its origin is zero; a screen keeps
    // the place found in Create.
    x = target.window != 0 ? 0 : area.x;
    y = target.window != 0 ? 0 : area.y;
  }

  bool Read(const PixelRect& rect, int ox, int oy);
};

X11CaptureSession::X11CaptureSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11CaptureSession::~X11CaptureSession() = default;

int X11CaptureSession::Create(const CaptureTarget& target,
                              std::unique_ptr<X11CaptureSession>& session) {
  auto impl = std::make_unique<Impl>();
  impl->target = target;
  impl->display = XOpenDisplay(nullptr);
  if (!impl->display)
    return GRABBR_E_NO_DISPLAY;
  Display* display = impl->display;
  impl->trap = std::make_unique<X11ErrorTrap>(display);

  int error_base = 0;
  if (!XDamageQueryExtension(display, &impl->damage_event_base, &error_base) ||
      !XFixesQueryExtension(display, &impl->fixes_event_base, &error_base))
    return GRABBR_E_EXTENSION;
  // These extensions expect the client to negotiate a version before it sends their other
  // requests.
  int major = 0, minor = 0;
  XDamageQueryVersion(display, &major, &minor);
  major = 5;
  minor = 0;
  XFixesQueryVersion(display, &major, &minor);

  if (!TargetArea(*impl->trap, target, impl->area) || impl->area.width <= 0 ||
      impl->area.height <= 0)
    return GRABBR_E_SOURCE;
  Window root = DefaultRootWindow(display);
  const bool window_pixels = target.window != 0 && target.own_content;
  // Reading from the root gives what is visible on screen, including other windows lying over the
  // target.
  impl->drawable = window_pixels ? Window(target.window) : root;

  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  // Pixels are copied without conversion, so the visual must already hold red, green and blue in
  // these eight-bit positions; a 16-bit screen is refused here.
  if (depth < 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF)
    return GRABBR_E_PIXEL_FORMAT;

  const int width = impl->area.width, height = impl->area.height;
  // Widened before multiplying to avoid int overflow. A 1920x1080 area needs 8,294,400 bytes, and
  // the scratch segment gets the same size because a partial read can be nearly as large as the
  // picture.
  const size_t bytes = size_t(width) * height * 4;
  Bool pixmaps = False;
  impl->use_shm = XShmQueryVersion(display, &major, &minor, &pixmaps) &&
                  impl->AttachShm(impl->picture_shm, bytes) &&
                  impl->AttachShm(impl->scratch_shm, bytes);
  if (impl->use_shm) {
    impl->picture = XShmCreateImage(display, visual, depth, ZPixmap, impl->picture_shm.shmaddr,
                                    &impl->picture_shm, width, height);
  } else {
    impl->DetachShm(impl->picture_shm);
    impl->fallback_pixels.assign(bytes, 0);
    impl->picture = XCreateImage(display, visual, depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(impl->fallback_pixels.data()), width,
                                 height, 32, width * 4);
  }
  // Read and the users of Picture count on four bytes per pixel, so packed 24-bit images are
  // rejected.
  if (!impl->picture || impl->picture->bits_per_pixel != 32)
    return GRABBR_E_MEMORY;

  // Each event carries the area that changed, so no request is needed to learn it.
  impl->damage = XDamageCreate(display, impl->drawable, XDamageReportDeltaRectangles);
  XFixesSelectCursorInput(display, root, XFixesDisplayCursorNotifyMask);

  // Raw pointer motion tells the capture thread when to move the cursor, without polling.
  int event = 0, error = 0;
  if (XQueryExtension(display, "XInputExtension", &impl->xi_opcode, &event, &error)) {
    int xi_major = 2, xi_minor = 0;
    if (XIQueryVersion(display, &xi_major, &xi_minor) == Success) {
      unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
      XIEventMask mask{XIAllMasterDevices, sizeof(mask_bits), mask_bits};
      XISetMask(mask_bits, XI_RawMotion);
      XISelectEvents(display, root, &mask, 1);
    } else {
      impl->xi_opcode = -1;
    }
  } else {
    impl->xi_opcode = -1;
  }
  // A window read from the screen shows other pixels once it moves, and the damage there may not
  // be reported again: a move changes the whole area.
  if (target.window != 0 && !target.own_content)
    XSelectInput(display, Window(target.window), StructureNotifyMask);
  // The subscriptions above are sent without waiting for an answer; a target window destroyed
  // meanwhile is noticed here, before the caller's session is replaced.
  if (impl->trap->TakeFailure())
    return GRABBR_E_SOURCE;
  session.reset(new X11CaptureSession(std::move(impl)));
  return 0;
}

bool X11CaptureSession::QuerySourceSize(const CaptureTarget& target, int& width, int& height,
                                        int& bits) {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  auto trap = std::make_unique<X11ErrorTrap>(display);
  Area area;
  const bool found = TargetArea(*trap, target, area);
  // Depth counts the significant bits and bits_per_pixel the storage: a depth of 24 is commonly
  // stored in 32. The 32 stays if no listed format matches.
  bits = 32;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == DefaultDepth(display, DefaultScreen(display)))
      bits = formats[i].bits_per_pixel;
  if (formats)
    XFree(formats);
  trap.reset();
  XCloseDisplay(display);
  width = found ? area.width : 0;
  height = found ? area.height : 0;
  return found;
}

// The size found in Create. It does not follow a later resize, so it keeps matching the allocated
// picture and the clipping limits.
int X11CaptureSession::width() const {
  return impl_->area.width;
}
int X11CaptureSession::height() const {
  return impl_->area.height;
}
int X11CaptureSession::ConnectionFd() const {
  return ConnectionNumber(impl_->display);
}
bool X11CaptureSession::Flush() {
  XFlush(impl_->display);
  // QueuedAlready counts what Xlib already holds and does not read from the connection.
  return XEventsQueued(impl_->display, QueuedAlready) > 0;
}

void X11CaptureSession::DrainEvents(std::vector<PixelRect>& damage, bool& pointer_moved,
                                    bool& cursor_changed) {
  Impl& s = *impl_;
  bool origin_known = false;
  int ox = 0, oy = 0;
  while (XPending(s.display)) {
    XEvent event;
    XNextEvent(s.display, &event);
    if (event.type == s.damage_event_base + XDamageNotify) {
      s.damage_reported = true;
      // Damage on the root is in root coordinates; the area starts at its origin.
      if (!origin_known && s.drawable != Window(s.target.window))
        s.Origin(ox, oy);
      origin_known = true;
      const XRectangle& a = reinterpret_cast<const XDamageNotifyEvent&>(event).area;
      // Moves the area to picture coordinates with inclusive corners. With the origin at (100,
      // 50), an event area at (110, 60) of 20 by 10 becomes (10, 10) to (29, 19).
      const PixelRect r{a.x - ox, a.y - oy, a.x - ox + a.width - 1, a.y - oy + a.height - 1};
      // Damage on the root can lie on another monitor or beside the window; clipping cuts it down
      // to the captured area.
      AddDamageRect(damage, Intersect(r, {0, 0, s.area.width - 1, s.area.height - 1}));
    } else if (event.type == ConfigureNotify && event.xconfigure.window == s.target.window) {
      AddDamageRect(damage, {0, 0, s.area.width - 1, s.area.height - 1});
    } else if (event.type == s.fixes_event_base + XFixesCursorNotify) {
      cursor_changed = true;
    } else if (event.type == GenericEvent && event.xcookie.extension == s.xi_opcode) {
      // Raw motion is the one XInput event selected, so its arrival is enough and the event data
      // need not be fetched. QueryPointer supplies the position.
      pointer_moved = true;
    }
  }
}

void X11CaptureSession::ResetDamage() {
  Impl& s = *impl_;
  if (!s.damage_reported)
    return;
  // With None for both regions the whole accumulated damage is cleared. The request is skipped
  // when no event has come since the last clearing.
  XDamageSubtract(s.display, s.damage, None, None);
  s.damage_reported = false;
}

bool X11CaptureSession::Grab(const std::vector<PixelRect>& areas) {
  // Before the reads, which the server carries out after it: a change the server does not report
  // because it lies in damage already reported is in the pixels read.
  ResetDamage();
  Impl& s = *impl_;
  std::vector<PixelRect> clipped;
  for (const auto& a : areas) {
    // Read computes buffer offsets from these coordinates, so they must lie inside the picture.
    const PixelRect r = Intersect(a, {0, 0, s.area.width - 1, s.area.height - 1});
    if (!r.IsEmpty())
      clipped.push_back(r);
  }
  if (clipped.empty())
    return true;
  int ox = 0, oy = 0;
  // Looked up once for the whole grab, which spares a round trip per rectangle when the target is
  // an on-screen window.
  s.Origin(ox, oy);
  bool ok = true;
  // Read stands before ok so that the remaining rectangles are still read after one fails; the
  // result is true when all succeeded.
  for (const auto& r : PlanReads(clipped, s.area.width))
    ok = s.Read(r, ox, oy) && ok;
  return ok;
}

bool X11CaptureSession::Impl::Read(const PixelRect& rect, int ox, int oy) {
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  const int w = rect.Width(), h = rect.Height();
  // Start of the rectangle's first row: at 7680 bytes per line, y1 = 100 lies 768,000 bytes in.
  char* rows = picture->data + size_t(rect.y1) * picture->bytes_per_line;
  if (use_shm && w == area.width) {
    // Whole rows: straight into the picture's shared memory at their offset.
    XImage* band =
        XShmCreateImage(display, visual, picture->depth, ZPixmap, rows, &picture_shm, w, h);
    const bool read = band && XShmGetImage(display, drawable, band, ox, oy + rect.y1, AllPlanes);
    // The trap is asked first, so an error is taken out even when the read itself reported failure
    // and cannot be blamed on a later request.
    const bool ok = !trap->TakeArrivedFailure() && read;
    if (band) {
      // The pixels belong to the picture's segment, so the temporary image must let go of them
      // before it is destroyed.
      band->data = nullptr;
      XDestroyImage(band);
    }
    return ok;
  }
  XImage* image = nullptr;
  bool ok;
  if (use_shm) {
    // A narrower read is packed at its own width and would not line up with the picture's rows, so
    // it lands in the scratch segment first.
    image = XShmCreateImage(display, visual, picture->depth, ZPixmap, scratch_shm.shmaddr,
                            &scratch_shm, w, h);
    ok = image && XShmGetImage(display, drawable, image, ox + rect.x1, oy + rect.y1, AllPlanes);
  } else {
    image = XGetImage(display, drawable, ox + rect.x1, oy + rect.y1, unsigned(w), unsigned(h),
                      AllPlanes, ZPixmap);
    ok = image != nullptr;
  }
  ok = !trap->TakeArrivedFailure() && ok;
  if (ok) {
    // The two images have different row lengths, so rows are copied singly. With x1 = 10 and w =
    // 100, each copy moves 400 bytes to 40 bytes into its row.
    for (int y = 0; y < h; ++y)
      std::memcpy(rows + size_t(y) * picture->bytes_per_line + size_t(rect.x1) * 4,
                  image->data + size_t(y) * image->bytes_per_line, size_t(w) * 4);
  }
  if (image) {
    // Scratch memory is kept for the next read, whereas pixels from XGetImage are freed together
    // with their image.
    if (use_shm)
      image->data = nullptr;
    XDestroyImage(image);
  }
  return ok;
}

// A view, not a copy: it is valid while the session lives, and the next Grab changes the pixels
// under it.
SourcePicture X11CaptureSession::Picture() const {
  const XImage* p = impl_->picture;
  return {reinterpret_cast<const uint8_t*>(p->data), p->width, p->height, p->bytes_per_line};
}

// Anything written through this pointer stays in the picture until a Grab reads that area again.
uint8_t* X11CaptureSession::PicturePixels() {
  return reinterpret_cast<uint8_t*>(impl_->picture->data);
}

bool X11CaptureSession::QueryPointer(int& x, int& y) {
  Impl& s = *impl_;
  Window root_return, child;
  int root_x, root_y, win_x, win_y;
  unsigned int mask;
  if (!XQueryPointer(s.display, DefaultRootWindow(s.display), &root_return, &child, &root_x,
                     &root_y, &win_x, &win_y, &mask))
    return false;
  int ox = 0, oy = 0;
  // The pointer is reported in root coordinates, so a window's position is needed even when its
  // own content is captured.
  if (s.target.window != 0) {
    Window c;
    XTranslateCoordinates(s.display, Window(s.target.window), DefaultRootWindow(s.display), 0, 0,
                          &ox, &oy, &c);
  } else {
    ox = s.area.x;
    oy = s.area.y;
  }
  // Not clipped: on a monitor starting at x = 1920, a pointer at 1900 gives -20.
  x = root_x - ox;
  y = root_y - oy;
  return true;
}

bool X11CaptureSession::FetchCursor(CursorPicture& cursor) {
  XFixesCursorImage* image = XFixesGetCursorImage(impl_->display);
  if (!image)
    return false;
  cursor.width = image->width;
  cursor.height = image->height;
  cursor.hot_x = image->xhot;
  cursor.hot_y = image->yhot;
  cursor.argb.resize(size_t(image->width) * image->height);
  // XFixes hands out one 32-bit pixel per unsigned long.
  for (size_t i = 0; i < cursor.argb.size(); ++i)
    cursor.argb[i] = uint32_t(image->pixels[i]);
  // The pixels share the image's allocation, so they must be copied out before this single free.
  XFree(image);
  return true;
}

}  // namespace velmora::platform
