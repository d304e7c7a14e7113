/*
 * Replays keyboard and mouse input on an X server as XTest fake events. Ordinary keys are
 * translated to a Linux key and then to an X keycode, text takes a borrowed keycode from the text
 * keymap, and both end in SendKeycode. The public calls on an open injector hold one mutex, which
 * guards the connection as well as the surrogate and wheel remainder carried from one call to the
 * next.
 */
#include "platform/input/x11_input_injector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/input/key_translation.h"
#include "platform/input/text_keymap.h"
#include "platform/x11/x11_error_trap.h"

namespace velmora::platform {
namespace {

constexpr int64_t kNormalisedSpan = 65536;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A normalised coordinate (0..65535) as a pixel of the area along one axis.
int Denormalise(int32_t value, int origin, int length) {
  // The area is split into 65536 steps: with length 1920, value 32768 gives offset 960 and 65535
  // gives 1919. The product is taken in 64 bits because it can exceed 32.
  const int64_t offset = static_cast<int64_t>(value) * length / kNormalisedSpan;
  // Values outside the normalised range land on the nearest edge pixel. The length must be
  // positive, or the clamp's bounds would be reversed.
  return static_cast<int>(std::clamp<int64_t>(origin + offset, origin, origin + length - 1));
}

}  // namespace

std::unique_ptr<X11InputInjector> X11InputInjector::Open(const MonitorLayout& layout,
                                                         const char* display_name, int text_keys) {
  Display* display = XOpenDisplay(display_name);
  if (!display)
    return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<X11InputInjector>(new X11InputInjector(display, layout, text_keys));
}

X11InputInjector::X11InputInjector(Display* display, const MonitorLayout& layout, int text_keys)
    : display_(display), trap_(std::make_unique<X11ErrorTrap>(display)), layout_(layout) {
  XDisplayKeycodes(display_, &min_keycode_, &max_keycode_);
  text_keys_ = std::make_unique<TextKeymap>(display_, text_keys);
}

X11InputInjector::~X11InputInjector() {
  // The keymap gives its keycodes back over the connection while the trap still exists, and the
  // connection closes last because both were built on it.
  text_keys_.reset();
  trap_.reset();
  XCloseDisplay(display_);
}

int X11InputInjector::SendKeyboard(const KeyboardInput& input) {
  std::lock_guard lock(mutex_);
  const bool down = !(input.flags & kKeyUp);
  // For Unicode input the scan code field carries a UTF-16 unit, not a key position.
  if (input.flags & kKeyUnicode)
    return SendTextUnit(static_cast<char16_t>(input.scan_code), down);
  const int linux_key = (input.flags & kKeyScanCode)
                            ? ScanCodeToLinuxKey(input.scan_code, input.flags & kKeyExtended)
                            : VirtualKeyToLinuxKey(static_cast<uint8_t>(input.virtual_key));
  if (linux_key == 0)
    return 0;
  return SendKeycode(LinuxKeyToX11Keycode(linux_key), down);
}

int X11InputInjector::SendKeycode(int keycode, bool down) {
  if (keycode < min_keycode_ || keycode > max_keycode_)
    return 0;
  XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), down ? True : False, CurrentTime);
  return trap_->TakeFailure() ? 0 : 1;
}

// Text arrives one UTF-16 unit per press and release; a surrogate pair is typed as one character
// when its second unit arrives.
int X11InputInjector::SendTextUnit(char16_t unit, bool down) {
  char32_t code_point = unit;
  // A high half is only stored, and its press and release both count as accepted. The release must
  // leave it stored, because it can come before the low half's press.
  if (IsHighSurrogate(unit)) {
    if (down)
      pending_high_surrogate_ = unit;
    return 1;
  }
  if (IsLowSurrogate(unit)) {
    if (pending_high_surrogate_ == 0)
      return 0;  // half a character
    // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    code_point = 0x10000 + ((pending_high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
    // The high half is kept through the low half's press, so that the release computes the same
    // character and looks up the same keysym.
    if (!down)
      pending_high_surrogate_ = 0;
  } else {
    pending_high_surrogate_ = 0;
  }
  const int keycode = text_keys_->KeycodeFor(KeysymForCodePoint(code_point));
  if (keycode == 0)
    return 0;
  return SendKeycode(keycode, down);
}

int X11InputInjector::SendMouse(const MouseInput& input) {
  std::lock_guard lock(mutex_);
  if (input.flags & kMouseMove) {
    if (input.flags & kMouseAbsolute)
      MoveAbsolute(input);
    else if (input.dx != 0 || input.dy != 0)
      XTestFakeRelativeMotionEvent(display_, input.dx, input.dy, CurrentTime);
  }
  // Motion is sent before the buttons, so a click in the same input lands at the new position.
  if (input.flags & kMouseLeftDown)
    Click(Button1, true);
  if (input.flags & kMouseLeftUp)
    Click(Button1, false);
  if (input.flags & kMouseRightDown)
    Click(Button3, true);
  if (input.flags & kMouseRightUp)
    Click(Button3, false);
  if (input.flags & kMouseMiddleDown)
    Click(Button2, true);
  if (input.flags & kMouseMiddleUp)
    Click(Button2, false);
  if (input.flags & kMouseWheel)
    Wheel(input.wheel);
  return trap_->TakeFailure() ? 0 : 1;
}

void X11InputInjector::MoveAbsolute(const MouseInput& input) {
  const ScreenRect area =
      (input.flags & kMouseVirtualDesk) ? DesktopBounds(layout_.Monitors()) : layout_.Primary();
  // Denormalise needs a positive length, so an empty area moves nothing; SendMouse still goes on
  // to the buttons and the wheel.
  if (area.width <= 0 || area.height <= 0)
    return;
  // Screen -1 stands for the screen the pointer is on.
  XTestFakeMotionEvent(display_, -1, Denormalise(input.dx, area.x, area.width),
                       Denormalise(input.dy, area.y, area.height), CurrentTime);
}

void X11InputInjector::Click(unsigned button, bool down) {
  XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
}

// X scrolls by whole notches: buttons 4 (away from the user) and 5; parts of a notch add up.
void X11InputInjector::Wheel(int amount) {
  const int total = wheel_remainder_ + amount;
  const int notches = total / kWheelDelta;
  // Division truncates toward zero, so the remainder keeps the total's sign and turning back first
  // uses it up. If kWheelDelta were 120, two amounts of 80 would give no notch with 80 left, then
  // one notch with 40 left.
  wheel_remainder_ = total % kWheelDelta;
  const unsigned button = notches > 0 ? Button4 : Button5;
  for (int i = 0; i < std::abs(notches); ++i) {
    Click(button, true);
    Click(button, false);
  }
}

void X11InputInjector::ReleaseTextKeys() {
  // The lock keeps a mapping from being taken away between the lookup and the key event of a
  // SendKeyboard call on another thread.
  std::lock_guard lock(mutex_);
  text_keys_->RestoreAll();
}

}  // namespace velmora::platform
