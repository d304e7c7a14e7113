/*
 * Turns an X display's blanking off and on again over short-lived connections. Apply reads the
 * server's settings, keeps them in saved_ and then disables the screen saver and DPMS; Release
 * writes them back and clears saved_. That optional is the only state kept between calls and is
 * what IsApplied reports.
 */
#include "platform/power/x_display_keep_awake.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <memory>
#include <utility>

namespace velmora::platform {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// The settings are the server's, so one short connection per change is enough.
DisplayConnection Connect(const std::string& name) {
  return DisplayConnection(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
}

bool HasPowerManagement(Display* display) {
  int event_base = 0, error_base = 0;
  // DPMSCapable is asked only once the extension is known to exist.
  return DPMSQueryExtension(display, &event_base, &error_base) && DPMSCapable(display);
}

}  // namespace

XDisplayKeepAwake::XDisplayKeepAwake(std::string display_name)
    : display_name_(std::move(display_name)) {}

bool XDisplayKeepAwake::IsAvailable() const {
  return Connect(display_name_) != nullptr;
}

bool XDisplayKeepAwake::Apply() {
  auto display = Connect(display_name_);
  if (!display)
    return false;
  Settings current;
  XGetScreenSaver(display.get(), &current.timeout, &current.interval, &current.prefer_blanking,
                  &current.allow_exposures);
  const bool power_management = HasPowerManagement(display.get());
  if (power_management) {
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(display.get(), &level, &enabled);
    current.power_management_enabled = enabled;
  }
  // Only the first Apply saves. With a time-out of 600, a second Apply would read the 0 set by the
  // first and lose the 600.
  if (!saved_)
    saved_ = current;
  // A time-out of 0 disables the screen saver.
  XSetScreenSaver(display.get(), 0, current.interval, current.prefer_blanking,
                  current.allow_exposures);
  if (power_management)
    DPMSDisable(display.get());
  XSync(display.get(), False);
  return true;
}

bool XDisplayKeepAwake::Release() {
  if (!saved_)
    return true;
  auto display = Connect(display_name_);
  // saved_ survives a failed connection, so Release can be tried again.
  if (!display)
    return false;
  XSetScreenSaver(display.get(), saved_->timeout, saved_->interval, saved_->prefer_blanking,
                  saved_->allow_exposures);
  // DPMS that was already off before Apply stays off.
  if (saved_->power_management_enabled && HasPowerManagement(display.get()))
    DPMSEnable(display.get());
  XSync(display.get(), False);
  saved_.reset();
  return true;
}

}  // namespace velmora::platform
