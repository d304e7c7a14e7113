// Test helpers for the framed connection: a scripted peer on a loopback listening socket with an
// ephemeral port, and a logger that keeps its lines in memory.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "platform/core/clock.h"
#include "platform/net/socket.h"
#include "tests/support/clock_pusher.h"

namespace velmora::testing {

using ByteString = std::vector<uint8_t>;

ByteString ToBytes(const std::string& text);
ByteString Concat(std::initializer_list<ByteString> parts);

class FakePeer {
 public:
  FakePeer();
  uint16_t port() const { return port_; }
  // Accepts the next connection; false when none came within the time.
  bool Accept(int timeout_ms = 5000);
  bool Send(const ByteString& bytes);
  // Reads exactly n bytes; false on time-out or close.
  bool Receive(size_t n, ByteString* out, int timeout_ms = 5000);
  // True when the connection stays silent for `ms`.
  bool Silent(int ms);
  // True when the other side closed (end of stream) within the time.
  bool SeesClose(int timeout_ms = 5000);
  void CloseConnection() { connection_.Reset(); }
  void CloseListener() { listener_.Reset(); }

 private:
  platform::Socket listener_;
  platform::Socket connection_;
  uint16_t port_ = 0;
};

// A loopback port that nothing listens on (refuses connections).
uint16_t UnusedPort();

// How often this process's threads of the given name have gone to sleep so far, summed: each
// count is one wake-up to come (a thread that polls counts once per slice).
long ThreadSleepCount(const std::string& name);

class CaptureLogger : public Logger {
 public:
  CaptureLogger();
  void WriteLine(std::FILE* stream, int level, const char* format, va_list args) override;
  std::vector<std::string> Lines();
  int Count(const std::string& fragment);

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

}  // namespace velmora::testing
