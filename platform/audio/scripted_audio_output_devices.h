// Sound outputs with scripted answers, for tests.
#pragma once

#include <mutex>
#include <vector>

#include "platform/audio/audio_output_devices.h"

namespace velmora::platform {

class ScriptedAudioOutputDevices final : public AudioOutputDevices {
 public:
  ScriptedAudioOutputDevices() = default;
  explicit ScriptedAudioOutputDevices(std::vector<AudioOutputDevice> devices);
  void SetDevices(std::vector<AudioOutputDevice> devices);
  // Every later listing fails with this status (kAudioDevicesOk lists again).
  void SetStatus(int status);
  int ListCount() const;

  int List(std::vector<AudioOutputDevice>* devices) override;

 private:
  mutable std::mutex mutex_;
  std::vector<AudioOutputDevice> devices_;
  int status_ = kAudioDevicesOk;
  int list_count_ = 0;
};

}  // namespace velmora::platform
