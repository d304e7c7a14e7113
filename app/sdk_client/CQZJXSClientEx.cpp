#include "app/sdk_client/CQZJXSClientEx.h"

#include <stdexcept>
#include <utility>

#include "desktop/audio_routing.h"

namespace velmora::app {
namespace {

// The device notice the window shows; the receiver's other notices are not for it.
constexpr uint8_t kShownNotice = 0xB6;

// The object asks these without looking; an environment without them is a wiring fault. The
// input's clock is the remote-input provider's to check.
SdkClientEnvironment& Required(SdkClientEnvironment& environment) {
  if (!environment.os_version_code)
    throw std::invalid_argument("an SDK object needs the version code");
  return environment;
}

}  // namespace

const char* SdkEventName(SdkEventKind kind) {
  switch (kind) {
    case SdkEventKind::kStartPlayImage:
      return "OnStartPlayImage";
    case SdkEventKind::kStopPlayImage:
      return "OnStopPlayImage";
    case SdkEventKind::kChangeValue:
      return "OnChangeValue";
    case SdkEventKind::kDeviceNotice:
      return "OnDeviceNotice";
    case SdkEventKind::kStopVideo:
      return "OnStopVideo";
    case SdkEventKind::kConnectClose:
      return "OnConnectClose";
    case SdkEventKind::kSendIBError:
      return "OnSendIBError";
  }
  return "";
}

CQZJXSClientEx::CQZJXSClientEx(SdkClientEnvironment environment)
    : QzRdpProvider(std::move(Required(environment).input)), environment_(std::move(environment)) {
  BindSoundBeam();
  const int version_code = environment_.os_version_code();
  const auto& cable_present = environment_.is_virtual_audio_cable_present;
  m_bAudioAvailable =
      desktop::CapturesSoundDirectly(version_code) || (cable_present && cable_present());
}

CQZJXSClientEx::~CQZJXSClientEx() {
  // The connections' threads end here, while the overrides below still exist; the logout's
  // stops still reach StopSoundBeam.
  ShutdownConnections();
}

void CQZJXSClientEx::SetOwner(SdkEventOwner* owner, const std::string& owner_class) {
  std::lock_guard lock(owner_lock_);
  m_pOwner = owner;
  m_strOwnerClass = owner_class;
}

void CQZJXSClientEx::Post(const SdkEventMessage& event) {
  std::lock_guard lock(owner_lock_);
  if (m_pOwner)
    m_pOwner->PostSdkEvent(event);
}

// ---- PC sound -------------------------------------------------------------------------------

bool CQZJXSClientEx::BindSoundBeam() {
  return sound_beam_.Bind(environment_.sound_beam_library);
}

int CQZJXSClientEx::StartSoundBeamStream(const std::string& receiver_address) {
  if (!sound_beam_.HasStart())
    return -1;
  if (!HasFbfBit5() || m_bAudioAvailable != 1)
    return -2;
  sound_beam_.SetVideoStartTime(GetIBClient().GetFirstCapTime());
  return sound_beam_.Start(receiver_address);
}

bool CQZJXSClientEx::StopSoundBeamStream() {
  return sound_beam_.Stop();
}

int CQZJXSClientEx::StartSoundBeamForJpeg() {
  if (GetImageCoding() != IMAGE_CODING_JPEG)
    return -1;
  return StartSoundBeamStream(ReceiverAddressText());
}

std::string CQZJXSClientEx::ReceiverAddressText() const {
  return platform::FormatIpv4(m_dwReceiverIp);
}

// ---- facade operations ----------------------------------------------------------------------

int CQZJXSClientEx::StartPlayImage(PlayPosition position) {
  // The facade's start, not QzRdpProvider's, on purpose: the program's projections run without
  // touch injection and the lock-key timer (remote keys and pointer arrive all the same).
  const int result = JXSClient::StartPlayImage(position);
  const bool full_screen = position == PLAY_POSITION_FULL || position == 0;
  if (result >= 0 && full_screen && GetImageCoding() == IMAGE_CODING_JPEG) {
    bool send_audio = false;
    {
      std::lock_guard lock(owner_lock_);
      send_audio = m_pOwner && m_pOwner->IsSendAudioOn();
    }
    // A sound start that fails never fails the picture.
    if (send_audio)
      StartSoundBeamStream(ReceiverAddressText());
  }
  return GetErrorCode();
}

int CQZJXSClientEx::StopPlayImage() {
  sound_beam_.Stop();
  // The facade's, as the start is (see StartPlayImage).
  return JXSClient::StopPlayImage();
}

int CQZJXSClientEx::PausePlayImage() {
  sound_beam_.Stop();
  // The facade's, as the start is (see StartPlayImage).
  return JXSClient::PausePlayImage();
}

int CQZJXSClientEx::StartR5MX(int left, int top, int width, int height, uint8_t option,
                              uint8_t audio, bool test_port) {
  const int result = JXSClient::StartR5MX(left, top, width, height, option, audio, test_port);
  StartSoundBeamStream(ReceiverAddressText());
  return result;
}

int CQZJXSClientEx::StopR5MX() {
  sound_beam_.Stop();
  return JXSClient::StopR5MX();
}

// ---- receiver events ------------------------------------------------------------------------

void CQZJXSClientEx::OnStartPlayImage(const uint8_t*) {
  Post({SdkEventKind::kStartPlayImage});
}

void CQZJXSClientEx::OnStopPlayImage(const uint8_t*) {
  sound_beam_.Stop();
  Post({SdkEventKind::kStopPlayImage});
}

int CQZJXSClientEx::OnChangeValue(const uint8_t[32], const uint8_t value[32]) {
  bool power_on_pending = false;
  {
    std::lock_guard lock(owner_lock_);
    power_on_pending = m_pOwner && m_pOwner->IsPowerOnPending();
  }
  const ProjectorStatusUpdate update =
      DecodeProjectorStatus(value, power_on_pending, projector_bytes_);
  if (update.forward_event) {
    Post({SdkEventKind::kChangeValue, update.status_code, update.power_on_follow_up});
  }
  return 0;
}

void CQZJXSClientEx::OnDeviceNotice(const uint8_t* notice) {
  if (notice[0] == kShownNotice)
    Post({SdkEventKind::kDeviceNotice});
}

void CQZJXSClientEx::OnStopVideo(const uint8_t status[4]) {
  JXSClient::OnStopVideo(status);
  std::lock_guard lock(owner_lock_);
  if (m_pOwner && !m_pOwner->IsCommandFileSeen())
    m_pOwner->PostSdkEvent({SdkEventKind::kStopVideo});
}

void CQZJXSClientEx::OnConnectClose() {
  Post({SdkEventKind::kConnectClose});
}

void CQZJXSClientEx::OnSendIBError() {
  // The SDK has just copied the cause into this object's record.
  Post(SdkEventMessage::SendIBError(GetErrorCode()));
}

}  // namespace velmora::app
