// Screen video: a rectangle of the screen sent as a video stream by an outside encoder, either the
// encoder plug-in ScreenVidEnc or, without it, the encoder program R5MXx64.exe, which serves the
// stream on a TCP port until it is stopped.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "platform/core/clock.h"
#include "platform/core/shared_library.h"
#include "platform/system/child_process.h"

extern "C" {
using StartWMEncExFn = int(int left, int top, int width, int height, int port, int option,
                           int audio);
using StopWMEncFn = void();
}

// Where the encoders are looked for and how long their start and stop may take.
struct ScreenEncoderSetup {
  // The plug-in and the program next to our own program (never the current folder).
  static ScreenEncoderSetup Installed();

  std::filesystem::path library_path;
  std::filesystem::path program_path;
  velmora::platform::Clock* clock = &velmora::platform::RealClock::Instance();
  std::chrono::milliseconds listen_timeout{5000};  // for the program to accept connections
  std::chrono::milliseconds stop_grace{100};       // between SIGTERM and SIGKILL
};

class VideoScreenStream : public QZErrorHandler {
 public:
  VideoScreenStream();
  explicit VideoScreenStream(ScreenEncoderSetup setup);
  ~VideoScreenStream() override;

  // Starts the encoder for the rectangle, serving on the port; option and audio are passed on.
  virtual int Start(int left, int top, int width, int height, uint16_t port, uint8_t option,
                    uint8_t audio);
  virtual int Stop();
  // False once stopped, and also once the encoder program has ended by itself.
  virtual bool IsRunning();

  bool IsProgramMode() const { return m_bProgramMode; }

 private:
  int StartProgram(int left, int top, int width, int height, uint16_t port, uint8_t option,
                   uint8_t audio);

  ScreenEncoderSetup m_Setup;
  std::unique_ptr<velmora::platform::SharedLibrary> m_hEncoderLibrary;
  StartWMEncExFn* m_pfnStart = nullptr;
  StopWMEncFn* m_pfnStop = nullptr;
  bool m_bRunning = false;
  bool m_bProgramMode = false;
  std::unique_ptr<velmora::platform::ChildProcess> m_pEncoderProcess;
};
