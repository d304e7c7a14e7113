/*
 * Keeps a presentation awake on Linux by two separate means that share one State. SaveAndSwitchOff
 * changes the X settings through XDisplayKeepAwake, while KeepSystemAwake asks login1 over the
 * system bus for an inhibitor and holds it as an open descriptor. Restore undoes both, and the
 * destructor runs it as well.
 */
#include "platform/power/keep_awake.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "platform/power/x_display_keep_awake.h"

namespace velmora::platform {

bool SleepInhibitor::Take(const std::string& who, const std::string& why) {
  if (held())
    return true;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0)
    return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "Inhibit", &error, &reply,
                                   "ssss", "idle:sleep", who.c_str(), why.c_str(), "block");
  int fd = -1;
  // When any of these steps fails, fd_ stays -1, so held() is the whole result.
  if (r >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0)
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);  // the reply owns its descriptor
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_unref(bus);
  return held();
}

void SleepInhibitor::Release() {
  // login1 ends the inhibition when the descriptor is closed; the -1 below makes a second Release
  // do nothing.
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

struct LinuxPresentationKeepAwake::State {
  // display_name is declared first, so it copies name before settings moves from it.
  explicit State(std::string name) : display_name(name), settings(std::move(name)) {}
  std::string display_name;
  XDisplayKeepAwake settings;
  SleepInhibitor inhibitor;
  bool inhibitor_tried = false;
};

LinuxPresentationKeepAwake::LinuxPresentationKeepAwake(std::string display_name)
    : state_(std::make_unique<State>(std::move(display_name))) {}

LinuxPresentationKeepAwake::~LinuxPresentationKeepAwake() {
  Restore();
}

void LinuxPresentationKeepAwake::SaveAndSwitchOff() {
  state_->settings.Apply();
}

void LinuxPresentationKeepAwake::Restore() {
  state_->settings.Release();
  state_->inhibitor.Release();
  // Lets the next presentation ask login1 again.
  state_->inhibitor_tried = false;
}

void LinuxPresentationKeepAwake::KeepSystemAwake() {
  // The bus is tried once until Restore; after a failure each call resets the screen saver
  // instead.
  if (!state_->inhibitor_tried) {
    state_->inhibitor_tried = true;
    state_->inhibitor.Take("Velmora3", "A presentation is running");
  }
  if (state_->inhibitor.held())
    return;
  const std::string& name = state_->display_name;
  if (Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str())) {
    XResetScreenSaver(display);
    XCloseDisplay(display);
  }
}

}  // namespace velmora::platform
