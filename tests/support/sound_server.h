// A private PulseAudio sound server that a test starts for itself: null sinks only, its own
// folders, a unix socket in them, no X display, no D-Bus, no autospawn.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::testing {

inline constexpr const char* kPulseAudioProgram = "/usr/bin/pulseaudio";

class PrivateSoundServer {
 public:
  struct Sink {
    std::string name;         // the sink's name (no blanks)
    std::string description;  // the name people see
  };

  // True when the pulseaudio program is installed.
  static bool Available();
  // Starts the server with these sinks, in this order; nullptr when it did not come up (the
  // reason in `error`).
  static std::unique_ptr<PrivateSoundServer> Start(const std::vector<Sink>& sinks,
                                                   std::string* error);
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // The libpulse server string ("unix:<socket>").
  std::string server() const { return "unix:" + socket_.string(); }

 private:
  PrivateSoundServer() = default;
  TempDir folder_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
};

}  // namespace velmora::testing
