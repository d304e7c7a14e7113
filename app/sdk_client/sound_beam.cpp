/*
 * Loads the sound library once and calls it through three function pointers, each tested for null
 * before use because any of them may be missing.
 */
#include "app/sdk_client/sound_beam.h"

namespace velmora::app {

bool SoundBeamBinding::Bind(const std::filesystem::path& path) {
  if (module_.IsLoaded())
    return false;
  // Loaded into a local first, so a failed load leaves the members untouched and Bind can be tried
  // again.
  platform::SharedLibrary module(path);
  if (!module.IsLoaded())
    return false;
  module_ = std::move(module);
  start_ = module_.Symbol<StartFunction>("StartSoundBeam");
  stop_ = module_.Symbol<StopFunction>("StopSoundBeam");
  set_video_start_time_ = module_.Symbol<SetVideoStartTimeFunction>("SetVideoStartTime");
  return true;
}

int SoundBeamBinding::Start(const std::string& receiver_address) {
  if (!start_)
    return -1;
  return start_(receiver_address.c_str(), kReceiverPort, kSampleRate, kChannels, kBitsPerSample,
                kStreamOption);
}

bool SoundBeamBinding::Stop() {
  if (!stop_)
    return false;
  // The library's own result is dropped.
  stop_();
  return true;
}

void SoundBeamBinding::SetVideoStartTime(long first_capture_ms) {
  if (set_video_start_time_)
    set_video_start_time_(first_capture_ms);
}

}  // namespace velmora::app
