// The application's SDK object: one per receiver, with the receiver's data the main window keeps
// beside the connection. On top of the SDK it starts and stops the PC-sound projection
// (SoundBeam) with the picture, decodes the projector's status reports that arrive as value
// changes, and hands the receiver's events to its owner window.
//
// Threads and locks: the event overrides and the play overrides a receiver orders run on SDK
// threads (see JXSClient.h); they decode, store atomics and post to the owner, never touching a
// window. The owner is read under owner_lock_, which SetOwner takes too, so once SetOwner has
// replaced an owner no call reaches the old one. Lock order: the facade's API lock, then
// owner_lock_; the owner's calls take neither.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "app/sdk_client/sdk_event_owner.h"
#include "app/sdk_client/sound_beam.h"
#include "app/serial_frames/projector_status.h"
#include "dialogs/common_dialog/common_dlg_services.h"
#include "platform/net/ipv4.h"

namespace velmora::app {

// What the SDK object takes from this desktop: the composition root gives this desktop's, tests
// their own. Required (the object refuses to be made without them): the input's clock and the
// version code.
struct SdkClientEnvironment {
  // Remote input (keys, pointer, touch) from the receiver; handed to the remote-input provider.
  QzRdpPlatform input;
  std::filesystem::path sound_beam_library = platform::PluginPath("SoundBeam");
  // The version code that decides whether PC sound may be sent (16 to 18: always).
  std::function<int()> os_version_code;
  // Whether a virtual audio cable is installed (asked only for other version codes); empty
  // means none.
  std::function<bool()> is_virtual_audio_cable_present;
};

// Also the receiver the common dialog describes (its CommonDlgDevice), read on the UI thread.
class CQZJXSClientEx : public QzRdpProvider, public dialogs::CommonDlgDevice {
 public:
  static constexpr const char* kOwnerClass = "CQZinMainDlg";

  // Throws std::invalid_argument when a required service is missing (a wiring fault).
  explicit CQZJXSClientEx(SdkClientEnvironment environment);
  // Ends the connections first, so no callback reaches an object that is going; then frees
  // SoundBeam.
  ~CQZJXSClientEx() override;
  CQZJXSClientEx(const CQZJXSClientEx&) = delete;
  CQZJXSClientEx& operator=(const CQZJXSClientEx&) = delete;

  // The window that gets the events and its class name; null drops every event. Any thread;
  // returns once no callback uses the previous owner any more.
  void SetOwner(SdkEventOwner* owner, const std::string& owner_class);
  SdkEventOwner* Owner() const {
    std::lock_guard lock(owner_lock_);
    return m_pOwner;
  }

  // ---- PC sound ----
  // Loads SoundBeam (once); false when it is already loaded or missing.
  bool BindSoundBeam();
  // -1 without StartSoundBeam; -2 unless the receiver takes sound (feature bit 5) and this PC
  // may send it; otherwise SoundBeam's answer.
  int StartSoundBeamStream(const std::string& receiver_address);
  // Stops the sound when SoundBeam is bound; returns whether it was.
  bool StopSoundBeamStream();
  // -1 unless the ImageCoding setting is JPEG; else StartSoundBeamStream to the receiver.
  int StartSoundBeamForJpeg();
  // The dotted text of m_dwReceiverIp, the address SoundBeam streams to.
  std::string ReceiverAddressText() const;

  // ---- facade operations extended (the facade's own bodies, not the remote-input ones) ----
  int StartPlayImage(PlayPosition position) override;
  int StopPlayImage() override;
  int PausePlayImage() override;
  int StartR5MX(int left, int top, int width, int height, uint8_t option, uint8_t audio,
                bool test_port) override;
  int StopR5MX() override;

  // ---- receiver events, posted to the owner ----
  void OnStartPlayImage(const uint8_t* position) override;
  void OnStopPlayImage(const uint8_t* position) override;
  int OnChangeValue(const uint8_t name[32], const uint8_t value[32]) override;
  void OnDeviceNotice(const uint8_t* notice) override;
  void OnStopVideo(const uint8_t status[4]) override;
  void OnConnectClose() override;
  void OnSendIBError() override;

  // ---- CommonDlgDevice ----
  std::string DeviceName() const override { return m_strDeviceName; }
  std::string LoginCode() const override { return m_strLoginCode; }
  uint32_t ReceiverIp() const override { return m_dwReceiverIp; }
  bool NeedsNoLoginCode() const override { return m_bNoCodeNeeded != 0; }
  std::string UserName() const override { return m_strUserName; }

  // ---- the receiver's data, kept by the main window (UI thread) ----
  std::string m_strDeviceName;
  std::string m_strUserName;
  std::string m_strDeviceName2;
  std::string m_strLoginCode;
  uint8_t m_bNoCodeNeeded = 0;
  uint8_t m_bMediaSupported = 0;
  uint8_t m_bSplitAllowed = 0;
  // The projector's state learnt from its status reports (written on SDK threads).
  ProjectorBytes projector_bytes_;
  std::atomic<uint8_t>& m_bPowerOn = projector_bytes_.power_on;
  std::atomic<uint8_t>& m_bSourceSet = projector_bytes_.source_set;
  std::atomic<uint8_t>& m_bReady = projector_bytes_.ready;
  // Network order; read by a start the receiver orders.
  std::atomic<platform::Ipv4Net> m_dwReceiverIp{0};

  // 1 when PC sound may be sent from this PC.
  int m_bAudioAvailable = 0;

 private:
  // Hands the event to the owner, if any.
  void Post(const SdkEventMessage& event);

  SdkClientEnvironment environment_;
  mutable std::mutex owner_lock_;
  std::string m_strOwnerClass;
  SdkEventOwner* m_pOwner = nullptr;
  SoundBeamBinding sound_beam_;
};

}  // namespace velmora::app
