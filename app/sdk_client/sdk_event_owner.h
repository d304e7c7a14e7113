// The window an SDK object reports its receiver's events to, as the SDK object sees it.
//
// The SDK object's callbacks run on the SDK's threads (the control connection's dispatcher, two
// of them under the facade's API lock, and the close-notifier threads). They only decode, keep
// what they learnt in atomics and hand one SdkEventMessage to PostSdkEvent; the owner runs its
// reaction (CQZinMainDlg::OnSdkEvent) later on its own UI thread.
#pragma once

#include <optional>

namespace velmora::app {

// The seven events the window reacts to.
enum class SdkEventKind {
  kStartPlayImage,
  kStopPlayImage,
  kChangeValue,
  kDeviceNotice,
  kStopVideo,
  kConnectClose,
  kSendIBError,
};

// The event's name as the window's handler and its log know it ("OnStartPlayImage", ...).
const char* SdkEventName(SdkEventKind kind);

struct SdkEventMessage {
  SdkEventMessage(SdkEventKind event_kind, std::optional<int> status = std::nullopt,
                  bool follow_up = false)
      : kind(event_kind), projector_status(status), power_on_follow_up(follow_up) {}

  SdkEventKind kind;
  // kChangeValue: the projector status code the report leaves for the window (1 to 5); nullopt
  // when the report leaves the code as it is.
  std::optional<int> projector_status;
  // kChangeValue: the projector became ready while a power-on was pending. The window sends the
  // follow-up command (9 with one data byte 0) 5000 ms later from a one-shot timer and clears
  // its pending flag then.
  bool power_on_follow_up = false;
  // kSendIBError: the SDK object's error code when it gave the picture up (why it did).
  int error_code = 0;

  static SdkEventMessage SendIBError(int code) {
    SdkEventMessage event(SdkEventKind::kSendIBError);
    event.error_code = code;
    return event;
  }

  friend bool operator==(const SdkEventMessage&, const SdkEventMessage&) = default;
};

class SdkEventOwner {
 public:
  virtual ~SdkEventOwner() = default;

  // Called on an SDK thread, possibly under the facade's API lock: queue the event for the
  // owner's UI thread (a posted task) and return at once. It must not wait for the UI thread,
  // touch a window or call the SDK object: a UI thread inside a facade call waits for the lock
  // this thread may hold.
  virtual void PostSdkEvent(const SdkEventMessage& event) = 0;

  // The window's flags that the SDK object reads on SDK threads; atomics on the window's side.
  // m_bSendAudio: PC sound goes to the receiver with a full-screen picture.
  virtual bool IsSendAudioOn() const = 0;
  // m_bCommandFileSeen: a command file from a second start was processed.
  virtual bool IsCommandFileSeen() const = 0;
  // m_bPowerOnPending: the POWER button sent the power-on command.
  virtual bool IsPowerOnPending() const = 0;
};

// An owner for SDK objects whose receivers' events concern no window: each event is dropped,
// while the window flags the object reads come from `flags` (the window). Any thread.
class FlagsOnlyOwner final : public SdkEventOwner {
 public:
  explicit FlagsOnlyOwner(const SdkEventOwner& flags) : flags_(flags) {}
  void PostSdkEvent(const SdkEventMessage&) override {}
  bool IsSendAudioOn() const override { return flags_.IsSendAudioOn(); }
  bool IsCommandFileSeen() const override { return flags_.IsCommandFileSeen(); }
  bool IsPowerOnPending() const override { return flags_.IsPowerOnPending(); }

 private:
  const SdkEventOwner& flags_;
};

}  // namespace velmora::app
