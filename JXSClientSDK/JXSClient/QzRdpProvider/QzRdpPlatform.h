// The desktop services the remote-input provider works on.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/shared_library.h"
#include "platform/input/input_injector.h"
#include "platform/input/lock_key_source.h"
#include "platform/input/monitor_layout.h"

struct QzRdpPlatform {
  // Declared first: the injector aims absolute moves with it.
  std::shared_ptr<velmora::platform::MonitorLayout> monitors;
  std::shared_ptr<velmora::platform::InputInjector> injector;   // null: input goes nowhere
  std::shared_ptr<velmora::platform::LockKeySource> lock_keys;  // null: every lock key off
  // Required: the provider refuses to be made without one (std::invalid_argument).
  velmora::platform::Clock* clock = nullptr;
  std::filesystem::path touch_library = velmora::platform::PluginPath("QZTouchInjection");

  // The X display of $DISPLAY through XRandR, XTest and XKB, on `clock`; the parts that cannot
  // be opened stay null.
  static QzRdpPlatform X11Desktop(velmora::platform::Clock& clock);
};
