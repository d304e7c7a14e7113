/*
 * Implements a scripted TCP peer on loopback, along with a logger and a thread counter for tests.
 * Constructing the peer starts the listening; a test then connects its client to port(), calls
 * Accept, and sends or reads exact byte counts on that one connection. Reads wait against a
 * deadline, so a client that stays quiet fails the test instead of hanging it.
 */
#include "tests/jxpclient/fake_peer.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/clock.h"

namespace velmora::testing {

ByteString ToBytes(const std::string& text) {
  return ByteString(text.begin(), text.end());
}

ByteString Concat(std::initializer_list<ByteString> parts) {
  ByteString out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Port 0 asks the system for a free port. A client may connect before Accept is called, since the
// listen queue holds the connection until then.
FakePeer::FakePeer() {
  const auto loopback = platform::MakeIpv4(127, 0, 0, 1);
  listener_.Reset(platform::ListenTcp(loopback, 0, 8));
  platform::LocalAddress(listener_.fd(), nullptr, &port_);
}

bool FakePeer::Accept(int timeout_ms) {
  const int fd = platform::AcceptConnection(listener_.fd(), timeout_ms, nullptr, nullptr);
  if (fd <= 0)
    return false;
  connection_.Reset(fd);
  return true;
}

bool FakePeer::Send(const ByteString& bytes) {
  return platform::SendBytes(connection_.fd(), bytes.data(), bytes.size(), 0) ==
         static_cast<long>(bytes.size());
}

// On failure out still has n bytes: those received, then zeros. With n of 0 it returns true
// without waiting.
bool FakePeer::Receive(size_t n, ByteString* out, int timeout_ms) {
  out->assign(n, 0);
  size_t got = 0;
  auto& clock = platform::RealClock::Instance();
  // One deadline covers the whole read, so bytes that trickle in do not extend the time.
  const auto deadline = clock.Now() + std::chrono::milliseconds(timeout_ms);
  while (got < n) {
    const auto left = (deadline - clock.Now()).count();
    if (left <= 0 || platform::WaitReadable(connection_.fd(), static_cast<int>(left)) <= 0)
      return false;
    const long r = platform::RecvBytes(connection_.fd(), out->data() + got, n - got, 0);
    if (r <= 0)
      return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// A closed connection counts as readable, so it is not silent.
bool FakePeer::Silent(int ms) {
  return platform::WaitReadable(connection_.fd(), ms) == 0;
}

bool FakePeer::SeesClose(int timeout_ms) {
  uint8_t byte;
  auto& clock = platform::RealClock::Instance();
  const auto deadline = clock.Now() + std::chrono::milliseconds(timeout_ms);
  while (clock.Now() < deadline) {
    // Waits in short slices and throws away data still pending, one byte at a time, until the read
    // reports the end or an error.
    if (platform::WaitReadable(connection_.fd(), 50) > 0 &&
        platform::RecvBytes(connection_.fd(), &byte, 1, 0) <= 0)
      return true;
  }
  return false;
}

// The port is bound but never put into listening, and it is released on return.
uint16_t UnusedPort() {
  platform::Socket probe(platform::OpenTcpSocket());
  platform::BindIpv4(probe.fd(), platform::MakeIpv4(127, 0, 0, 1), 0);
  uint16_t port = 0;
  platform::LocalAddress(probe.fd(), nullptr, &port);
  return port;
}

CaptureLogger::CaptureLogger() {
  Open(nullptr, LOG_DEBUG, false);
}

void CaptureLogger::WriteLine(std::FILE*, int, const char* format, va_list args) {
  // Text beyond 2047 characters is cut. Formatting happens before the lock is taken, so threads
  // wait only for the append.
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  std::lock_guard lock(lock_);
  lines_.emplace_back(text);
}

std::vector<std::string> CaptureLogger::Lines() {
  std::lock_guard lock(lock_);
  return lines_;
}

// Counts lines and not hits: a line that holds the fragment twice adds one.
int CaptureLogger::Count(const std::string& fragment) {
  std::lock_guard lock(lock_);
  int count = 0;
  for (const auto& line : lines_)
    count += line.find(fragment) != std::string::npos ? 1 : 0;
  return count;
}

// Linux keeps at most 15 characters of a thread name, so a longer name never matches. Threads that
// have ended drop out of the sum.
long ThreadSleepCount(const std::string& name) {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::ifstream(task.path() / "comm") >> comm;
    if (comm != name)
      continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      // Matching at position 0 keeps out the "nonvoluntary_ctxt_switches:" line, which contains
      // the same words.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

}  // namespace velmora::testing
