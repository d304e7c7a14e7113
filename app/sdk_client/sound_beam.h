// The PC-sound projection library SoundBeam: it streams this PC's sound to a receiver beside the
// picture. It has no Linux counterpart and is normally absent; then every call does nothing and
// a start reports -1.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/shared_library.h"

namespace velmora::app {

class SoundBeamBinding {
 public:
  // The stream's fixed arguments: the receiver's sound port, 44100 samples per second, two
  // channels of 16 bits, and the library's option value (passed on unchanged).
  static constexpr int kReceiverPort = 1688;
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kBitsPerSample = 16;
  static constexpr int kStreamOption = 11008;

  // Loads the library at that absolute path and looks its three entry points up one by one
  // (each may stay missing). False when a library is already loaded or this one cannot be.
  bool Bind(const std::filesystem::path& path);

  bool IsLoaded() const { return module_.IsLoaded(); }
  bool HasStart() const { return start_ != nullptr; }
  bool HasStop() const { return stop_ != nullptr; }

  // StartSoundBeam to the receiver at the dotted address with the fixed arguments; -1 when the
  // entry point is missing.
  int Start(const std::string& receiver_address);
  // StopSoundBeam; false (and nothing called) when the entry point is missing.
  bool Stop();
  // SetVideoStartTime, when found: the capture time the picture's blocks count from.
  void SetVideoStartTime(long first_capture_ms);

 private:
  using StartFunction = int(const char*, int, int, int, int, int);
  using StopFunction = int();
  using SetVideoStartTimeFunction = int(long);

  platform::SharedLibrary module_;
  StopFunction* stop_ = nullptr;
  StartFunction* start_ = nullptr;
  SetVideoStartTimeFunction* set_video_start_time_ = nullptr;
};

}  // namespace velmora::app
