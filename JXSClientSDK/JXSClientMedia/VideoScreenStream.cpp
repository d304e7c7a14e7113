/*
 * Streams a screen rectangle through one of two encoders, chosen once in the constructor: a
 * plug-in called in this process, or a child program. Start first ends any earlier run, then calls
 * the plug-in or spawns the program and waits until its port accepts connections. Stop and
 * IsRunning follow the same choice, held in m_bProgramMode, and m_bRunning records a successful
 * start.
 */
#include "JXSClientSDK/JXSClientMedia/VideoScreenStream.h"

#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "JXSClientSDK/JXSClientMedia/LocalPortProbe.h"

namespace {

constexpr char kProgramName[] = "R5MXx64.exe";

// Directories can carry the execute permission too, hence the regular-file test. The error_code
// overload makes a missing or unreadable path give false instead of an exception.
bool IsRunnableFile(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

ScreenEncoderSetup ScreenEncoderSetup::Installed() {
  ScreenEncoderSetup setup;
  setup.library_path = velmora::platform::PluginPath("ScreenVidEnc");
  setup.program_path = velmora::platform::ProgramFolder() / kProgramName;
  return setup;
}

VideoScreenStream::VideoScreenStream() : VideoScreenStream(ScreenEncoderSetup::Installed()) {}

// A plug-in that loads wins even if it lacks an entry, which Start or Stop then reports. A plug-in
// file that is absent or fails to load leads to the program; with neither, Start returns
// SDK_E_R5MX_NOT_INSTALLED.
VideoScreenStream::VideoScreenStream(ScreenEncoderSetup setup) : m_Setup(std::move(setup)) {
  std::error_code error;
  if (std::filesystem::exists(m_Setup.library_path, error)) {
    auto library = std::make_unique<velmora::platform::SharedLibrary>(m_Setup.library_path);
    if (library->IsLoaded())
      m_hEncoderLibrary = std::move(library);
  }
  if (m_hEncoderLibrary) {
    m_pfnStart = m_hEncoderLibrary->Symbol<StartWMEncExFn>("StartWMEncEx");
    m_pfnStop = m_hEncoderLibrary->Symbol<StopWMEncFn>("StopWMEnc");
  } else {
    m_bProgramMode = IsRunnableFile(m_Setup.program_path);
  }
}

VideoScreenStream::~VideoScreenStream() {
  Stop();
}

int VideoScreenStream::Start(int left, int top, int width, int height, uint16_t port,
                             uint8_t option, uint8_t audio) {
  QZ_LOG(Log(), LOG_DEBUG, "Start %d %d %d %d %hu %d %d %d", left, top, width, height, port, option,
         audio, m_bProgramMode);
  // Ends the earlier encoder before its process handle is replaced and its port is wanted again.
  // The result is ignored, so a plug-in without a stop entry can still start.
  Stop();
  if (m_bProgramMode)
    return StartProgram(left, top, width, height, port, option, audio);
  if (m_hEncoderLibrary) {
    if (!m_pfnStart)
      return SetError(SDK_E_R5MX_TOO_OLD);
    const int result = m_pfnStart(left, top, width, height, port, option, audio);
    // Only negative results are failures. Stop sets its own error code, so the start error is set
    // after it.
    if (result < 0) {
      Stop();
      QZ_LOG(Log(), LOG_NOTICE, "StartWMEncEx internal error %d", result);
      return SetError(SDK_E_R5MX_START);
    }
    m_bRunning = true;
    return SetError(0);
  }
  return SetError(SDK_E_R5MX_NOT_INSTALLED);
}

int VideoScreenStream::StartProgram(int left, int top, int width, int height, uint16_t port,
                                    uint8_t option, uint8_t audio) {
  // The program name comes first, as argv[0]. A 1920 x 1080 rectangle at 0,0 on port 8080 with
  // option 1 and audio 0 gives "0 0 1920 1080 8080 1 0" after it.
  const std::vector<std::string> arguments = {
      kProgramName,           std::to_string(left), std::to_string(top),    std::to_string(width),
      std::to_string(height), std::to_string(port), std::to_string(option), std::to_string(audio)};
  int spawn_error = 0;
  m_pEncoderProcess =
      velmora::platform::ChildProcess::Spawn(m_Setup.program_path, arguments, spawn_error);
  if (!m_pEncoderProcess)
    return SetError(SDK_E_CREATE_OBJECT, "Process");

  // The receiver is told to fetch the stream only after this, so an encoder that never listens
  // (or has already ended) is a failed start, not a running stream.
  velmora::platform::Clock& clock = *m_Setup.clock;
  const auto deadline = clock.Now() + m_Setup.listen_timeout;
  bool listening = false;
  // The deadline is tested only after a failed attempt, so a living encoder gets at least one.
  // With the 5000 ms limit, a failure at 4999 ms still sleeps 30 ms and tries for up to 100 ms
  // more, ending near 5129 ms.
  while (!listening && !m_pEncoderProcess->HasExited()) {
    listening = ConnectsToLocalPort(port, std::chrono::milliseconds(100));
    if (!listening) {
      if (clock.Now() >= deadline)
        break;
      clock.SleepFor(std::chrono::milliseconds(30));
    }
  }
  if (!listening) {
    m_pEncoderProcess->Terminate(m_Setup.stop_grace, clock);
    m_pEncoderProcess.reset();
    return SetError(SDK_E_R5MX_START, "port " + std::to_string(port));
  }
  m_bRunning = true;
  return SetError(0);
}

int VideoScreenStream::Stop() {
  QZ_LOG(Log(), LOG_DEBUG, "Stop %d %d", m_bRunning, m_bProgramMode);
  m_bRunning = false;
  if (m_bProgramMode) {
    // The process is already gone after a failed start or once IsRunning has noticed its end;
    // stopping is then a success.
    if (m_pEncoderProcess) {
      m_pEncoderProcess->Terminate(m_Setup.stop_grace, *m_Setup.clock);
      m_pEncoderProcess.reset();
    }
    return SetError(0);
  }
  if (m_hEncoderLibrary) {
    if (!m_pfnStop)
      return SetError(SDK_E_R5MX_NO_STOP);
    m_pfnStop();
    return SetError(0);
  }
  return SetError(0);
}

// Also updates the state: an encoder program that ended by itself is dropped here. In plug-in mode
// there is no process to ask, so the answer reflects only the last Start or Stop.
bool VideoScreenStream::IsRunning() {
  if (m_bRunning && m_pEncoderProcess && m_pEncoderProcess->HasExited()) {
    m_pEncoderProcess.reset();
    m_bRunning = false;
  }
  return m_bRunning;
}
