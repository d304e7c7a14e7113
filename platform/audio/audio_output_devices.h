// The sound outputs of this computer, as the sound server lists them.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

struct AudioOutputDevice {
  // The name people see ("Built-in Audio Analog Stereo").
  std::string name;
  // The device reports its exact play position (what the audio relay needs).
  bool reports_position = false;
};

enum AudioDeviceStatus {
  kAudioDevicesOk = 0,
  kAudioServerUnavailable = -1,  // no sound server answered
  kAudioServerTimeout = -2,      // it did not answer in time
  kAudioServerError = -3,        // it refused the query
};

class AudioOutputDevices {
 public:
  virtual ~AudioOutputDevices() = default;
  // The outputs in the server's order. An AudioDeviceStatus; the list is empty on failure.
  virtual int List(std::vector<AudioOutputDevice>* devices) = 0;
};

}  // namespace velmora::platform
