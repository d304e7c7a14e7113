// Handles, message parameters and the message record of the window system.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/geometry.h"

namespace velmora::platform {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// A window handle. Windows of this process have small numbers; windows of other processes found
// through the display server carry kRemoteBit.
struct Hwnd {
  uint64_t value = 0;
  static constexpr uint64_t kRemoteBit = uint64_t{1} << 62;
  static constexpr uint64_t kBroadcast = 0xFFFF;

  explicit operator bool() const { return value != 0; }
  bool IsRemote() const { return (value & kRemoteBit) != 0; }
  friend auto operator<=>(const Hwnd&, const Hwnd&) = default;
};

// Every top-level window of this process and, with the X11 backend, of other processes.
inline constexpr Hwnd kHwndBroadcast{Hwnd::kBroadcast};

// Work handed to a thread's message loop (WindowSystem::PostTask).
using Task = std::function<void()>;

// Keyboard modifiers held during an injected key or mouse event.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

struct Message {
  Hwnd hwnd;
  uint32_t message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  uint64_t time = 0;  // clock milliseconds when posted
  // The task of a posted task; DispatchMessage runs it once and releases what it holds.
  std::shared_ptr<Task> task = nullptr;
  // Keyboard messages: the modifiers held when the key was pressed (GetKeyState reads them).
  Modifiers modifiers = {};
};

enum class MouseButton { kLeft, kRight, kMiddle };

// Points packed into an lParam as two signed 16-bit halves (x low, y high).
constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr int LowWordSigned(LParam l) {
  return static_cast<int16_t>(l & 0xFFFF);
}
constexpr int HighWordSigned(LParam l) {
  return static_cast<int16_t>((l >> 16) & 0xFFFF);
}
constexpr uint16_t LowWord(uintptr_t v) {
  return static_cast<uint16_t>(v & 0xFFFF);
}
constexpr uint16_t HighWord(uintptr_t v) {
  return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
constexpr Point PointFromLParam(LParam l) {
  return {LowWordSigned(l), HighWordSigned(l)};
}
constexpr LParam LParamFromPoint(Point p) {
  return MakeLParam(p.x, p.y);
}

}  // namespace velmora::platform

template <>
struct std::hash<velmora::platform::Hwnd> {
  size_t operator()(const velmora::platform::Hwnd& h) const noexcept {
    return std::hash<uint64_t>()(h.value);
  }
};
