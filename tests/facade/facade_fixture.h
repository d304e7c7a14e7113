// The facade against the test receiver on loopback: a receiver with an image side, a facade
// that tries only the receiver's ephemeral control port, and helpers to read what was sent.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/clock.h"
#include "tests/support/clock_pusher.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

namespace velmora::testing {

namespace wire = test_receiver::wire;
using test_receiver::Bytes;
using test_receiver::Frame;
using test_receiver::ReceiverConfig;
using test_receiver::TestReceiver;

// A small receiver screen keeps the pictures cheap to move and compare.
inline ReceiverConfig SmallReceiver() {
  ReceiverConfig config;
  config.width = 640;
  config.height = 480;
  config.codings = {2};
  config.login_code = "Zq7x";
  return config;
}

// Gives tests the facade's protected operations.
class TestFacade : public JXSClient {
 public:
  // The connections' threads end before this object's part of the vtable goes.
  ~TestFacade() override { ShutdownConnections(); }
  using JXSClient::ComputeImageSize;
  using JXSClient::MediaPeer;
  using JXSClient::SetAutoResync;
  using JXSClient::SetReceiverOrdered;
  using JXSClient::ShouldUseH264;
  using JXSClient::TestPort;
};

class FacadeTest : public ::testing::Test {
 protected:
  void StartReceiver(ReceiverConfig config = SmallReceiver());
  // A facade that tries only the receiver's control port.
  void MakeFacade();
  int Login(const std::string& code = "Zq7x");
  // Codes of the command frames the receiver got from `from` on, keeping only `codes` (all
  // when empty).
  std::vector<int> Commands(size_t from = 0, const std::set<int>& codes = {});
  size_t FrameCount() { return receiver->Frames().size(); }
  // The payload of the last command frame with this code.
  Bytes LastPayload(uint8_t code);

  // Destroyed in reverse order: the facade first, then the receiver, then its image side, then
  // the clock the facade's connections may measure time-outs on.
  platform::ManualClock clock;
  std::unique_ptr<test_receiver::ImageStreamServer> image;
  std::unique_ptr<TestReceiver> receiver;
  std::unique_ptr<TestFacade> facade;
};

// A loopback TCP port that nothing listens on.
uint16_t UnusedTcpPort();

// Polls `done` (real time) until it holds; false on time-out.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace velmora::testing
