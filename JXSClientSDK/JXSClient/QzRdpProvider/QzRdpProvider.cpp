/*
 * Wraps the facade's operations and input callbacks: the facade's body runs through facade_, and
 * the provider adds the lock-key target, the timer, the touch plug-in and the injected input.
 * Login sets the connection that lock-key records go to, a full-screen StartPlayImage starts the
 * timer, and stopping or pausing ends it. The target and the viewport live in the state shared by
 * the process, under its lock; the last absolute position belongs to this object and has a lock of
 * its own.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <boost/thread/lock_guard.hpp>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXPClient/Logger.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/ClockTimer.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpSharedState.h"
#include "platform/core/byte_order.h"
#include "platform/system/windows_version.h"

using velmora::platform::GetLE16;
using velmora::platform::GetLE32;

namespace {

constexpr int kTouchPointerType = 30;

// Touch injection exists from Windows 8 (6.2) on.
bool WindowsHasTouchInjection() {
  const velmora::platform::WindowsVersionFields fields =
      velmora::platform::CurrentWindowsVersionProvider().Fields();
  return fields.major == 6 && fields.minor > 1;
}

// The provider times the lock keys and the viewport's resend on the platform's clock; a platform
// without one is a wiring fault.
QzRdpPlatform Required(QzRdpPlatform platform) {
  if (!platform.clock)
    throw std::invalid_argument("the remote-input provider needs a clock");
  return platform;
}

// The SDK facade's own bodies, reached past the provider's overrides.
class OwnFacadeBodies : public QzRdpFacade {
 public:
  // Only keeps the reference, since the provider is still under construction when this runs.
  explicit OwnFacadeBodies(JXSClient& facade) : js_(facade) {}

  int LoginImpl(bool supervisor, velmora::platform::Ipv4Net address, const std::string& user,
                const std::string& login_code) override {
    return js_.JXSClient::LoginImpl(supervisor, address, user, login_code);
  }
  // The qualified name switches virtual dispatch off. A plain js_.Logout() would land in the
  // provider's override, which calls the facade again, without end.
  int Logout() override { return js_.JXSClient::Logout(); }
  int StartPlayImage(int position) override {
    return js_.JXSClient::StartPlayImage(static_cast<PlayPosition>(position));
  }
  int StopPlayImage() override { return js_.JXSClient::StopPlayImage(); }
  int PausePlayImage() override { return js_.JXSClient::PausePlayImage(); }
  int GetState() override { return js_.JXSClient::GetState(); }
  int GetErrorCode() override { return js_.JXSClient::GetErrorCode(); }
  CmdClient* GetCmdClient() override { return &js_.JXSClient::GetCmdClient(); }
  int GetCaptureScreen() override { return js_.CaptureScreen(); }
  int SetSidebar(uint8_t sidebar) override {
    js_.JXSClient::SetSidebar(sidebar);
    return 0;
  }
  int SetPointInputType(int type) override {
    js_.JXSClient::SetPointInputType(type);
    return 0;
  }
  Logger* GetLogger() override { return js_.JXSClient::GetLogger(); }
  int OnKeyboardCommand(std::span<const uint8_t> record) override {
    return js_.JXSClient::OnKeyboardCommand(record);
  }
  int OnMouseCommand(std::span<const uint8_t> packet) override {
    return js_.JXSClient::OnMouseCommand(packet);
  }
  int OnTouchEvent(int id, int x, int y, int state) override {
    return js_.JXSClient::OnTouchEvent(id, x, y, state);
  }
  int OnStringInput(std::span<const uint8_t> record) override {
    return js_.JXSClient::OnStringInput(record);
  }

 private:
  JXSClient& js_;
};

}  // namespace

// Reads 16 bytes without a length check, so the caller checks the size first. Bytes 8 to 15 of 01
// 00 1E 00 01 00 00 00 give type 1, code 30, value 1.
QzInputEventRecord QzInputEventRecord::Parse(const uint8_t* bytes) {
  QzInputEventRecord record;
  record.seconds = GetLE32(bytes);
  record.microseconds = GetLE32(bytes + 4);
  record.type = GetLE16(bytes + 8);
  record.code = GetLE16(bytes + 10);
  record.value = static_cast<int32_t>(GetLE32(bytes + 12));
  return record;
}

QzRdpProvider::QzRdpProvider(QzRdpPlatform platform)
    : QzRdpProvider(nullptr, std::move(platform)) {}

QzRdpProvider::QzRdpProvider(QzRdpFacade& facade, QzRdpPlatform platform)
    : QzRdpProvider(&facade, std::move(platform)) {}

// Both public constructors end here; a null facade selects the provider's own bodies. A platform
// without a clock throws before the body runs, so nothing has been set on the facade by then.
QzRdpProvider::QzRdpProvider(QzRdpFacade* facade, QzRdpPlatform platform)
    : own_facade_(facade ? nullptr : std::make_unique<OwnFacadeBodies>(*this)),
      facade_(facade ? *facade : *own_facade_),
      platform_(Required(std::move(platform))) {
  // On this return touch_ stays default-constructed, and its calls do nothing.
  if (!WindowsHasTouchInjection())
    return;
  facade_.SetSidebar(1);
  touch_ = QzTouchInjection(platform_.touch_library);
  // The touch pointer type is set only when the plug-in can take finger positions.
  if (touch_.HasSetFingerInfo())
    facade_.SetPointInputType(kTouchPointerType);
}

QzRdpProvider::~QzRdpProvider() {
  // Its own connections stop first: no receiver event may reach an override of a provider
  // that is being destroyed.
  if (own_facade_)
    JXSClient::Logout();
  // Must come before the lock below: stopping joins the timer thread, and a tick waiting for the
  // shared lock would never finish.
  StopLockKeyTimer();
  // The facade's own logout at its end does not come through here: lock-key records must not
  // go to a connection that is about to be destroyed.
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
  // Another provider may have logged in since, and its target must stay.
  if (shared.led_target == facade_.GetCmdClient())
    shared.led_target = nullptr;
}

// Returns the facade's error code, not the result of LoginImpl, which only decides whether
// lock-key records get a target.
int QzRdpProvider::Login(velmora::platform::Ipv4Net address, const std::string& user,
                         const std::string& login_code) {
  const int result = facade_.LoginImpl(false, address, user, login_code);
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  {
    boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
    shared.led_target = result < 0 ? nullptr : facade_.GetCmdClient();
  }
  return facade_.GetErrorCode();
}

// Does not stop the lock-key timer itself; once the target is null, its ticks return without
// sending.
int QzRdpProvider::Logout() {
  const int result = facade_.Logout();
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  {
    boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
    shared.led_target = nullptr;
  }
  if (platform_.injector)
    platform_.injector->ReleaseTextKeys();
  return result;
}

// Returns the error code whether or not the start worked. Capture screen 1 is monitor index 0, and
// 0 becomes -1, which stands for the primary screen. The monitor is chosen before the picture
// starts and stays chosen if the start fails.
int QzRdpProvider::StartPlayImage(PlayPosition position) {
  SelectMonitor(facade_.GetCaptureScreen() - 1);
  if (facade_.StartPlayImage(position) >= 0) {
    touch_.Start(facade_.GetCaptureScreen());
    // Full screen only: 0x80 passes, the quarter positions 1 to 4 do not.
    if (position >= 0x80 && ReceiverSupportsLockKeyLeds()) {
      // Sent before the timer starts, so that the stored states match what the receiver has and
      // the ticks send only changes.
      SendLockKeyStates();
      StartLockKeyTimer();
    }
  }
  return facade_.GetErrorCode();
}

int QzRdpProvider::StopPlayImage() {
  touch_.Stop();
  StopLockKeyTimer();
  const int result = facade_.StopPlayImage();
  if (platform_.injector)
    platform_.injector->ReleaseTextKeys();
  return result;
}

// Touch injection keeps running during a pause. The timer comes back with the next full-screen
// StartPlayImage.
int QzRdpProvider::PausePlayImage() {
  StopLockKeyTimer();
  return facade_.PausePlayImage();
}

// Stores the area in any state, but moves the pointer only while an image is playing (state 1) and
// the last absolute move is recent.
void QzRdpProvider::SetViewport(int x, int y, int width, int height) {
  QZ_LOG(Log(), LOG_INFO, "SetViewport %d %d %d %d", x, y, width, height);
  {
    QzRdpSharedState& shared = QzRdpSharedState::Instance();
    boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
    shared.viewport = {x, y, width, height};
  }
  if (facade_.GetState() != 1)
    return;
  int last_x = 0, last_y = 0;
  {
    boost::lock_guard<boost::mutex> lock(absolute_lock_);
    // With a last move at 10000 ms, a call at 11499 still resends it and one at 11500 does not. No
    // value means there has been no absolute move yet.
    if (!last_absolute_ms_ || platform_.clock->NowMs() - *last_absolute_ms_ >= kViewportResendMs)
      return;
    // Copied out so that the move is sent after absolute_lock_ is released.
    last_x = last_absolute_x_;
    last_y = last_absolute_y_;
  }
  // The pointer lands in the new area at once.
  SendAbsoluteMove(last_x, last_y);
}

// Returns -1 on every path, so the result does not tell a short record from a handled one.
int QzRdpProvider::OnKeyboardCommand(std::span<const uint8_t> record) {
  if (record.size() < QzInputEventRecord::kSize)
    return -1;
  facade_.OnKeyboardCommand(record);
  const QzInputEventRecord event = QzInputEventRecord::Parse(record.data());
  // Codes only, at DEBUG: what is typed remotely stays out of the log.
  QZ_LOG(Log(), LOG_DEBUG, "OnKeyboardCommand %d %d %d", event.type, event.code, event.value);
  // An LED record with both times, code and value at zero asks for the lock-key states. With a
  // value of 1 it would go to SendKey like other records.
  const bool lock_key_request = event.type == QzInputEventRecord::kTypeLed && event.seconds == 0 &&
                                event.microseconds == 0 && event.code == 0 && event.value == 0;
  if (!lock_key_request)
    SendKey(event);
  else if (ReceiverSupportsLockKeyLeds())
    SendLockKeyStates();
  return -1;
}

// Needs four bytes, as the log line and SendRelativeMouse take them without a further check. Bytes
// 1 and 2 are signed: 0xFF is logged as -1.
int QzRdpProvider::OnMouseCommand(std::span<const uint8_t> packet) {
  if (packet.size() < 4)
    return -1;
  facade_.OnMouseCommand(packet);
  QZ_LOG(Log(), LOG_DEBUG, "OnMouseCommand 0x%02X %d %d 0x%02X", packet[0],
         static_cast<int8_t>(packet[1]), static_cast<int8_t>(packet[2]), packet[3]);
  SendRelativeMouse(packet.data());
  return -1;
}

// Keeps the position and its time for SetViewport to send again. The lock covers only the stored
// values, not the sending. Unlike the keyboard and mouse callbacks, it does not call the facade.
int QzRdpProvider::OnAbsoluteMouse(int x, int y) {
  {
    boost::lock_guard<boost::mutex> lock(absolute_lock_);
    last_absolute_x_ = static_cast<uint16_t>(x);
    last_absolute_y_ = static_cast<uint16_t>(y);
    last_absolute_ms_ = platform_.clock->NowMs();
  }
  SendAbsoluteMove(x, y);
  return 0;
}

// The facade's result is returned; the plug-in gets the same event, narrowed to the widths of its
// parameters.
int QzRdpProvider::OnTouchEvent(int id, int x, int y, int state) {
  const int result = facade_.OnTouchEvent(id, x, y, state);
  touch_.SetFingerInfo(static_cast<uint8_t>(id), static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                       static_cast<uint8_t>(state));
  return result;
}

void QzRdpProvider::OnSidebar(uint8_t state) {
  touch_.ShowSlideBar(state);
}

int QzRdpProvider::OnStringInput(std::span<const uint8_t> record) {
  if (record.size() < kStringInputHeaderSize)
    return -1;
  facade_.OnStringInput(record);
  // The header's first value (already in host order) counts the UTF-16 units; never more are
  // read than arrived.
  uint16_t count = 0;
  // Copied rather than read through a pointer, because the payload need not be aligned for
  // uint16_t.
  std::memcpy(&count, record.data(), sizeof count);
  // A 23-byte record has 7 bytes after the header, so 3 whole units; a count of 5 is then cut to 3
  // and the odd byte is dropped.
  const size_t received = (record.size() - kStringInputHeaderSize) / 2;
  SendUnicodeString(std::min<size_t>(count, received), record.data() + kStringInputHeaderSize);
  return -1;
}

// Without an injector the input is dropped silently.
void QzRdpProvider::Inject(const velmora::platform::KeyboardInput& input) {
  if (platform_.injector)
    platform_.injector->SendKeyboard(input);
}

void QzRdpProvider::Inject(const velmora::platform::MouseInput& input) {
  if (platform_.injector)
    platform_.injector->SendMouse(input);
}
