// Keys, relative and absolute mouse and text as desktop input.
#include <boost/thread/lock_guard.hpp>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpGeometry.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpKeyTable.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpSharedState.h"
#include "platform/core/byte_order.h"

namespace vp = velmora::platform;

namespace {

constexpr uint8_t kButtonLeft = 0x01;
constexpr uint8_t kButtonRight = 0x02;
constexpr uint8_t kButtonMiddle = 0x04;
constexpr uint8_t kPacketValid = 0x08;

// A 4-bit two's-complement wheel count: 1..7 turn backward, 8..15 forward.
int WheelAmount(int8_t count) {
  // A count of 1 gives one delta backward, 15 one forward and 8 eight forward.
  return count < 8 ? -vp::kWheelDelta * count : vp::kWheelDelta * (16 - count);
}

}  // namespace

void QzRdpProvider::SendKey(const QzInputEventRecord& record) {
  if (record.type != QzInputEventRecord::kTypeKey)
    return;
  // 1 (press) and 2 (repeat) are both key-down.
  Inject(QzRdpKeyInput(QzRdpKeyValue(record.code), record.value != 0));
}

void QzRdpProvider::SendRelativeMouse(const uint8_t packet[4]) {
  const uint8_t buttons = packet[0];
  // A packet without this bit is dropped before it can alter the remembered buttons.
  if (!(buttons & kPacketValid))
    return;
  vp::MouseInput input;
  input.dx = static_cast<int8_t>(packet[1]);
  // The packet's y axis runs opposite to the desktop's, so 5 becomes -5.
  input.dy = -static_cast<int8_t>(packet[2]);
  input.flags = vp::kMouseMove;
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  // Held from the comparison with last_buttons to its update, so that two packets cannot both
  // report the same button change.
  boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
  // Only changed bits produce button events: 0x09 followed by 0x08 leaves 0x01, a left release.
  const uint8_t changed = buttons ^ shared.last_buttons;
  if (changed & kButtonLeft)
    input.flags =
        vp::kMouseMove | ((buttons & kButtonLeft) ? vp::kMouseLeftDown : vp::kMouseLeftUp);
  if (changed & kButtonRight)
    input.flags |= (buttons & kButtonRight) ? vp::kMouseRightDown : vp::kMouseRightUp;
  if (changed & kButtonMiddle)
    input.flags |= (buttons & kButtonMiddle) ? vp::kMouseMiddleDown : vp::kMouseMiddleUp;
  const int8_t wheel = static_cast<int8_t>(packet[3]);
  if (wheel != 0) {
    input.flags |= vp::kMouseWheel;
    input.wheel = WheelAmount(wheel);
  }
  Inject(input);
  shared.last_buttons = buttons;
}

// Needs 2 * count readable bytes, as little-endian 16-bit units. Each unit is pressed and released
// before the next; a surrogate pair goes out as two units.
void QzRdpProvider::SendUnicodeString(size_t count, const uint8_t* units) {
  for (size_t i = 0; i < count; ++i) {
    vp::KeyboardInput input;
    input.scan_code = vp::GetLE16(units + 2 * i);
    input.flags = vp::kKeyUnicode;
    Inject(input);
    input.flags = vp::kKeyUnicode | vp::kKeyUp;
    Inject(input);
  }
}

void QzRdpProvider::SelectMonitor(int index) {
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
  // Forgets held buttons, so one still down in the next packet counts as a new press.
  shared.last_buttons = 0;
  const std::optional<vp::ScreenRect> monitor = GetMonitorRect(index);
  if (index >= 0 && monitor) {
    shared.monitor_rect = *monitor;
    // A snapshot: SendAbsoluteMove uses these stored areas and does not read the monitor layout
    // again.
    shared.desktop_rect = GetDesktopRect();
  } else {
    const vp::ScreenRect primary =
        platform_.monitors ? platform_.monitors->Primary() : vp::ScreenRect{};
    // Without a usable monitor the primary screen's size at origin 0,0 is the reference, and index
    // -1 tells SendAbsoluteMove so.
    shared.monitor_rect = {0, 0, primary.width, primary.height};
    index = -1;
  }
  shared.monitor_index = index;
}

std::optional<vp::ScreenRect> QzRdpProvider::GetMonitorRect(int index) const {
  if (!platform_.monitors)
    return std::nullopt;
  return vp::MonitorAt(*platform_.monitors, index);
}

vp::ScreenRect QzRdpProvider::GetDesktopRect() const {
  // The empty rectangle makes the later mapping fail instead of dividing by zero.
  if (!platform_.monitors)
    return {};
  return vp::DesktopBounds(platform_.monitors->Monitors());
}

void QzRdpProvider::SendAbsoluteMove(int x, int y) {
  vp::MouseInput input;
  input.flags = vp::kMouseMove | vp::kMouseAbsolute;
  {
    QzRdpSharedState& shared = QzRdpSharedState::Instance();
    boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
    const vp::ScreenRect& viewport = shared.viewport;
    // A negative x marks the viewport as unset.
    const bool has_viewport = viewport.x >= 0;
    bool mapped = true;
    if (shared.monitor_index < 0) {
      input.dx = x;
      input.dy = y;
      if (has_viewport)
        mapped =
            QzRdpMapToVirtualDesktop(shared.monitor_rect, viewport, x, y, &input.dx, &input.dy);
    } else {
      const vp::ScreenRect& monitor = shared.monitor_rect;
      // The viewport is relative to the monitor: at 100,50 on a monitor at 1920,0 it starts at
      // 2020,50 on the desktop.
      const vp::ScreenRect target =
          has_viewport ? vp::ScreenRect{monitor.x + viewport.x, monitor.y + viewport.y,
                                        viewport.width, viewport.height}
                       : monitor;
      mapped = QzRdpMapToVirtualDesktop(shared.desktop_rect, target, x, y, &input.dx, &input.dy);
      // Tells the input system that the coordinates span the whole desktop, matching desktop_rect
      // as the reference.
      input.flags |= vp::kMouseVirtualDesk;
    }
    if (!mapped) {
      QZ_LOG(Log(), LOG_NOTICE, "SendAbsoluteMove without a reference area");
      return;
    }
  }
  // Input goes out after the lock is released; only the shared areas needed it.
  Inject(input);
}
