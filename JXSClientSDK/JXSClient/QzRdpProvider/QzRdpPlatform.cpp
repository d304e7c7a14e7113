/*
 * Opens the X11 services one after another. The injector is built on the monitor layout, so
 * without a layout it stays null, while the lock keys open independently of both.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpPlatform.h"

#include "platform/input/x11_input_injector.h"
#include "platform/input/xkb_lock_keys.h"
#include "platform/input/xrandr_monitor_layout.h"

namespace vp = velmora::platform;

QzRdpPlatform QzRdpPlatform::X11Desktop(vp::Clock& clock) {
  QzRdpPlatform platform;
  platform.clock = &clock;
  platform.monitors = vp::XRandRMonitorLayout::Open();
  if (platform.monitors)
    platform.injector = vp::X11InputInjector::Open(*platform.monitors);
  platform.lock_keys = vp::XkbLockKeys::Open();
  return platform;
}
