// The projector's status reports, which arrive as value-change events in the layout of a serial
// command frame. The decoder keeps the three projector bytes that the POWER button and the
// source-key timers read; SDK threads write them while the UI thread reads, so they are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace velmora::app {

struct ProjectorBytes {
  std::atomic<uint8_t> power_on{0};    // the projector is on
  std::atomic<uint8_t> source_set{0};  // the input source needs no (further) command
  std::atomic<uint8_t> ready{0};       // "ready" arrived while a power-on was pending
};

// What one status report means for the window.
struct ProjectorStatusUpdate {
  // Forward "OnChangeValue" to the window (every valid report except command 2).
  bool forward_event = false;
  // The window's projector status code (1 to 5); nullopt leaves the code as it is.
  std::optional<int> status_code;
  // The projector became ready while a power-on was pending: 5000 ms later the window sends
  // command 9 with one data byte 0 and clears its pending flag.
  bool power_on_follow_up = false;
};

// Decodes the 32-byte value of a value-change event into `bytes`. A report that fails the
// validity test (0xA0 '$' '1' at offsets 1 to 3, a command unlike its complement byte, and
// neither byte pair summing to 0 as signed bytes) changes nothing and forwards nothing.
ProjectorStatusUpdate DecodeProjectorStatus(const uint8_t value[32], bool power_on_pending,
                                            ProjectorBytes& bytes);

}  // namespace velmora::app
