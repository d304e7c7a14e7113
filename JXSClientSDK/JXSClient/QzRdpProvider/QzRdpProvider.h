// Remote input: the receiver's keys, relative and absolute mouse, text, touch and sidebar become
// input on this desktop, and the receiver learns the PC's Num, Caps and Scroll Lock states (sent
// on a full-screen start and every 200 ms when they change).
//
// The provider is an SDK facade that extends the facade's login, logout and play operations and
// its input callbacks; it reaches the facade's own bodies through QzRdpFacade (tests give a stand-
// in). Input callbacks run on the control connection's dispatcher thread, the lock-key timer on a
// thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <boost/thread/mutex.hpp>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpFacade.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpPlatform.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzTouchInjection.h"

class ClockTimer;

// The receiver's input-event record (Linux input-event layout, little-endian).
struct QzInputEventRecord {
  static constexpr size_t kSize = 16;
  static constexpr uint16_t kTypeKey = 1;
  static constexpr uint16_t kTypeLed = 17;

  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  uint16_t type = 0;
  uint16_t code = 0;
  int32_t value = 0;

  static QzInputEventRecord Parse(const uint8_t* bytes);
};

class QzRdpProvider : public virtual JXSClient {
 public:
  static constexpr int kLockKeyPeriodMs = 200;
  static constexpr uint64_t kViewportResendMs = 1500;
  static constexpr size_t kStringInputHeaderSize = 16;

  // A facade of its own, driving the receiver it logs in to. Both throw std::invalid_argument
  // when the platform has no clock.
  explicit QzRdpProvider(QzRdpPlatform platform);
  // Extends the given facade bodies instead of its own (tests).
  QzRdpProvider(QzRdpFacade& facade, QzRdpPlatform platform);
  ~QzRdpProvider() override;
  QzRdpProvider(const QzRdpProvider&) = delete;
  QzRdpProvider& operator=(const QzRdpProvider&) = delete;

  // ---- facade operations extended ----
  int Login(velmora::platform::Ipv4Net address, const std::string& user,
            const std::string& login_code) override;
  int Logout() override;
  int StartPlayImage(PlayPosition position) override;
  int StopPlayImage() override;
  int PausePlayImage() override;
  // A sub-area (of the monitor that absolute moves aim at) that receives them; all -1: none.
  virtual void SetViewport(int x, int y, int width, int height);

  // ---- input callbacks; each payload as it arrived ----
  int OnKeyboardCommand(std::span<const uint8_t> record) override;
  int OnMouseCommand(std::span<const uint8_t> packet) override;
  int OnAbsoluteMouse(int x, int y) override;
  int OnTouchEvent(int id, int x, int y, int state) override;
  void OnSidebar(uint8_t state) override;
  int OnStringInput(std::span<const uint8_t> record) override;

  bool IsTouchInjectionLoaded() const { return touch_.IsLoaded(); }
  bool IsLockKeyTimerRunning();

 protected:
  void SendKey(const QzInputEventRecord& record);
  void SendRelativeMouse(const uint8_t packet[4]);
  void SendUnicodeString(size_t count, const uint8_t* units);
  void SelectMonitor(int index);
  std::optional<velmora::platform::ScreenRect> GetMonitorRect(int index) const;
  velmora::platform::ScreenRect GetDesktopRect() const;
  void SendAbsoluteMove(int x, int y);
  void SendLockKeyStates();
  void LockKeyTimerProc();

 private:
  QzRdpProvider(QzRdpFacade* facade, QzRdpPlatform platform);
  Logger* Log() { return facade_.GetLogger(); }
  bool ReceiverSupportsLockKeyLeds();
  bool IsLockKeyOn(velmora::platform::LockKey key);
  void StartLockKeyTimer();
  void StopLockKeyTimer();
  void Inject(const velmora::platform::KeyboardInput& input);
  void Inject(const velmora::platform::MouseInput& input);

  // The facade's own bodies when no stand-in was given; before facade_, which may refer to it.
  std::unique_ptr<QzRdpFacade> own_facade_;
  QzRdpFacade& facade_;
  QzRdpPlatform platform_;
  QzTouchInjection touch_;

  boost::mutex timer_lock_;  // guards led_timer_; the timer is stopped outside it
  std::unique_ptr<ClockTimer> led_timer_;

  boost::mutex absolute_lock_;
  uint16_t last_absolute_x_ = 0;
  uint16_t last_absolute_y_ = 0;
  std::optional<uint64_t> last_absolute_ms_;
};
