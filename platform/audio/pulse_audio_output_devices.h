// Sound outputs from the sound server through libpulse, which PulseAudio and PipeWire both
// serve. Each listing opens a connection of its own on the calling thread and closes it; no
// thread is started and no server is spawned.
#pragma once

#include <string>

#include "platform/audio/audio_output_devices.h"
#include "platform/core/clock.h"

namespace velmora::platform {

class PulseAudioOutputDevices final : public AudioOutputDevices {
 public:
  // `server`: a libpulse server string ("unix:/path"); empty for the user's default server.
  explicit PulseAudioOutputDevices(std::string server = "",
                                   Clock::Duration timeout = std::chrono::seconds(5),
                                   Clock& clock = RealClock::Instance());

  int List(std::vector<AudioOutputDevice>* devices) override;

 private:
  std::string server_;
  Clock::Duration timeout_;
  Clock& clock_;
};

}  // namespace velmora::platform
