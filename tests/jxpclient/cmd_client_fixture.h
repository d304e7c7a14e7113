// A CmdClient against an in-process test receiver on loopback, with its log kept in memory and
// the event slots it saw recorded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "tests/jxpclient/fake_peer.h"
#include "tools/test-receiver/test_receiver.h"

namespace velmora::testing {

namespace wire = test_receiver::wire;
using test_receiver::TestReceiver;

// Records what the client's callbacks report, so that a test can compare it later from its own
// thread. The mutex guards the lists, the reply and the close count.
class RecordingClient : public CmdClient {
 public:
  RecordingClient() { SetLogger(&log); }
  ~RecordingClient() override {
    // Shut down while the overrides and the recorded members still exist. The logger is detached
    // because log is destroyed before the CmdClient part.
    ShutdownClient();
    SetLogger(nullptr);
  }

  int OnStopVideo(uint8_t reason, const std::string& url, const uint8_t status[4]) override {
    {
      // The lock ends with this block, so the base handler runs without it.
      std::lock_guard lock(mutex);
      stopped_urls.push_back(url);
    }
    return CmdClient::OnStopVideo(reason, url, status);
  }
  void OnTouchEvent(int id, int x, int y, int state) override {
    // The wait comes before the lock, so a test can still read the lists while touches are held.
    while (hold_touches)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard lock(mutex);
    touches.push_back({id, x, y, state});
  }
  void OnForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, Bytes* reply) override {
    std::lock_guard lock(mutex);
    forwarded.emplace_back(data, data + size);
    *reply = forward_reply;
  }
  void OnConnectClose() override {
    {
      std::lock_guard lock(mutex);
      ++closes;
    }
    CmdClient::OnConnectClose();
  }
  int Closes() {
    std::lock_guard lock(mutex);
    return closes;
  }

  CaptureLogger log;
  std::mutex mutex;
  std::vector<std::string> stopped_urls;
  std::vector<std::array<int, 4>> touches;
  std::vector<Bytes> forwarded;
  Bytes forward_reply;
  int closes = 0;
  // While set, a touch event holds the dispatcher.
  std::atomic<bool> hold_touches{false};
};

class CmdClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(receiver.Start(), 0); }
  void Connect() {
    ASSERT_EQ(client.OpenConnect("127.0.0.1", {receiver.control_port()}, 5), 0);
    ASSERT_TRUE(receiver.WaitForConnections(1, 2000));
  }
  // Runs the client's clock past a time-out once the receiver has seen `code`.
  std::unique_ptr<ClockPusher> TimeOutAfter(uint8_t code, std::chrono::milliseconds step,
                                            size_t index = 0) {
    // The index counts frames of this code from zero, so 1 waits for the second one.
    return std::make_unique<ClockPusher>(
        clock, step, [this, code, index] { receiver.WaitForFrame(code, 5000, index); });
  }

  // Declared before the client and therefore destroyed after it, since tests give the client this
  // clock's address.
  platform::ManualClock clock;
  TestReceiver receiver;
  RecordingClient client;
};

template <typename Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  // The predicate is tried before the limit is checked, so it runs at least once.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace velmora::testing
