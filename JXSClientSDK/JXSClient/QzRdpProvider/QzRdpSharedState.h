// What every remote-input provider of the process shares: where lock-key records go and what was
// last sent, the monitor that absolute moves aim at, the viewport and the last mouse buttons.
// One receiver connection at a time uses it; the lock keeps concurrent callers consistent.
#pragma once

#include <cstdint>

#include <boost/thread/recursive_mutex.hpp>

#include "platform/input/input_events.h"

class CmdClient;

struct QzRdpSharedState {
  boost::recursive_mutex lock;
  CmdClient* led_target = nullptr;
  uint8_t lock_key_states[3] = {0, 0, 0};  // Num, Caps, Scroll Lock as last sent
  int monitor_index = -1;                  // -1: the primary screen
  velmora::platform::ScreenRect monitor_rect;
  velmora::platform::ScreenRect desktop_rect;
  velmora::platform::ScreenRect viewport{-1, -1, -1, -1};  // all -1: none
  uint8_t last_buttons = 0;

  static QzRdpSharedState& Instance();
};
