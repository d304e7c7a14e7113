/*
 * Answers listings from a stored list and status. One mutex covers both and the call count, so a
 * test can change the answers while another thread lists.
 */
#include "platform/audio/scripted_audio_output_devices.h"

namespace velmora::platform {

ScriptedAudioOutputDevices::ScriptedAudioOutputDevices(std::vector<AudioOutputDevice> devices)
    : devices_(std::move(devices)) {}

void ScriptedAudioOutputDevices::SetDevices(std::vector<AudioOutputDevice> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

void ScriptedAudioOutputDevices::SetStatus(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

int ScriptedAudioOutputDevices::ListCount() const {
  std::lock_guard lock(mutex_);
  return list_count_;
}

int ScriptedAudioOutputDevices::List(std::vector<AudioOutputDevice>* devices) {
  std::lock_guard lock(mutex_);
  // Counted before the status is checked, so failed listings count as well.
  ++list_count_;
  devices->clear();
  if (status_ != kAudioDevicesOk)
    return status_;
  *devices = devices_;
  return kAudioDevicesOk;
}

}  // namespace velmora::platform
