// The PC's lock-key states sent to the receiver: all three on request and at a full-screen
// start, then each one that changes, checked every 200 ms.
#include <boost/thread/lock_guard.hpp>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/ClockTimer.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpSharedState.h"

namespace vp = velmora::platform;

namespace {

constexpr vp::LockKey kLockKeys[3] = {vp::LockKey::kNumLock, vp::LockKey::kCapsLock,
                                      vp::LockKey::kScrollLock};

void SendLockKeyRecord(CmdClient* target, int key, uint8_t state) {
  const uint8_t record[4] = {EVT_LOCK_KEY_STATE, 0x11, static_cast<uint8_t>(key), state};
  target->SendCommandData(record, sizeof record, 0, true);
}

}  // namespace

bool QzRdpProvider::ReceiverSupportsLockKeyLeds() {
  CmdClient* client = facade_.GetCmdClient();
  return client && client->SupportsLockKeyLeds();
}

bool QzRdpProvider::IsLockKeyOn(vp::LockKey key) {
  return platform_.lock_keys && platform_.lock_keys->IsToggled(key);
}

void QzRdpProvider::SendLockKeyStates() {
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  // Held while sending, so a logout cannot take the target away in between.
  boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
  if (!shared.led_target)
    return;
  for (int key = 0; key < 3; ++key) {
    const uint8_t state = IsLockKeyOn(kLockKeys[key]) ? 1 : 0;
    shared.lock_key_states[key] = state;
    SendLockKeyRecord(shared.led_target, key, state);
  }
}

void QzRdpProvider::LockKeyTimerProc() {
  QzRdpSharedState& shared = QzRdpSharedState::Instance();
  boost::lock_guard<boost::recursive_mutex> lock(shared.lock);
  if (!shared.led_target)
    return;
  for (int key = 0; key < 3; ++key) {
    const uint8_t state = IsLockKeyOn(kLockKeys[key]) ? 1 : 0;
    if (state != shared.lock_key_states[key])
      SendLockKeyRecord(shared.led_target, key, state);
    shared.lock_key_states[key] = state;
  }
}

void QzRdpProvider::StartLockKeyTimer() {
  boost::lock_guard<boost::mutex> lock(timer_lock_);
  if (led_timer_)
    return;
  led_timer_ =
      std::make_unique<ClockTimer>(*platform_.clock, std::chrono::milliseconds(kLockKeyPeriodMs),
                                   [this] { LockKeyTimerProc(); });
}

void QzRdpProvider::StopLockKeyTimer() {
  std::unique_ptr<ClockTimer> timer;
  {
    boost::lock_guard<boost::mutex> lock(timer_lock_);
    timer.swap(led_timer_);
  }
  // Joined outside every lock: its tick takes the shared state's lock.
}

bool QzRdpProvider::IsLockKeyTimerRunning() {
  boost::lock_guard<boost::mutex> lock(timer_lock_);
  return led_timer_ != nullptr;
}
