/*
 * Asks the X server whether a lock key's indicator is lit, over a connection of its own. IsToggled
 * turns the key into an indicator name, then an atom, then a state, and the mutex admits one
 * caller at a time.
 */
#include "platform/input/xkb_lock_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace velmora::platform {
namespace {

const char* IndicatorName(LockKey key) {
  switch (key) {
    case LockKey::kNumLock:
      return "Num Lock";
    case LockKey::kCapsLock:
      return "Caps Lock";
    case LockKey::kScrollLock:
      return "Scroll Lock";
  }
  return "";
}

}  // namespace

std::unique_ptr<XkbLockKeys> XkbLockKeys::Open(const char* display_name) {
  int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
  Display* display = XkbOpenDisplay(display_name, nullptr, nullptr, &major, &minor, &reason);
  if (!display)
    return nullptr;
  return std::unique_ptr<XkbLockKeys>(new XkbLockKeys(display));
}

XkbLockKeys::~XkbLockKeys() {
  XCloseDisplay(display_);
}

bool XkbLockKeys::IsToggled(LockKey key) {
  std::lock_guard lock(mutex_);
  // False here means the atom is created if it does not exist, so a missing indicator shows only
  // in the query that follows.
  const Atom name = XInternAtom(display_, IndicatorName(key), False);
  Bool on = False;
  if (!XkbGetNamedIndicator(display_, name, nullptr, &on, nullptr, nullptr))
    return false;
  return on == True;
}

}  // namespace velmora::platform
