// The idle monitor's decisions through its directly callable poll step, its registration rules,
// and registering and unregistering from many threads while it polls.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXSClient/ActivityMonitor.h"
#include "platform/core/clock.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

class FakeProbe : public platform::LocalInputProbe {
 public:
  bool ReadPointer(int* x, int* y) override {
    *x = x_;
    *y = y_;
    return true;
  }
  bool AnyKeyDown() override { return key_down_; }
  bool TakeTouchSeen() override { return touched_.exchange(false); }

  std::atomic<int> x_{10};
  std::atomic<int> y_{10};
  std::atomic<bool> key_down_{false};
  std::atomic<bool> touched_{false};
};

// A stream on a receiver of one protocol band; records what the monitor set.
class FakeTarget : public ActivityTarget {
 public:
  FakeTarget(bool prebuf_change, bool zero_prebuf, int depth)
      : prebuf_change_(prebuf_change), zero_prebuf_(zero_prebuf), depth_(depth) {}
  bool SupportsPreBufChange() override { return prebuf_change_; }
  bool SupportsZeroPreBuf() override { return zero_prebuf_; }
  int GetPreBufDepth() override { return depth_; }
  void SetAckWindow(int blocks) override { ack_window = blocks; }
  void SetPreBufTime(uint16_t time) override {
    prebuf_time = time;
    ++prebuf_requests;
  }

  std::atomic<int> ack_window{-1};
  std::atomic<int> prebuf_time{-1};
  std::atomic<int> prebuf_requests{0};

 private:
  bool prebuf_change_;
  bool zero_prebuf_;
  int depth_;
};

JXSClient* FacadeId(uintptr_t n) {
  return reinterpret_cast<JXSClient*>(n * 64);
}

class ActivityMonitorTest : public ::testing::Test {
 protected:
  // Targets are made per facade by the band the test chose; the thread's probe is a fake too.
  std::shared_ptr<FakeTarget> next_target = std::make_shared<FakeTarget>(true, true, 3);
  platform::ManualClock clock;
  // The thread never polls by itself here: the tests call the poll step.
  ActivityMonitor monitor{clock, [] { return std::make_unique<FakeProbe>(); },
                          [this](JXSClient*) { return next_target; }, std::chrono::hours(1)};
  FakeProbe probe;
};

struct Band {
  const char* name;
  bool prebuf_change;
  bool zero_prebuf;
};

struct Expectation {
  int idle_ms;
  int ack_window;
  int prebuf_time;  // -1: none sent
};

// The three protocol bands against idle times just after input, on each side of the level
// steps and of the active limit. Registered pre-buffer time 400, receiver depth 3.
TEST_F(ActivityMonitorTest, DecisionTable) {
  const struct {
    Band band;
    std::vector<Expectation> rows;
  } table[] = {
      {{"no pre-buffer change (285)", false, false},
       {{0, 5, -1}, {1999, 5, -1}, {2000, 6, -1}, {4000, 7, -1}, {6000, 7, -1}}},
      {{"change without zero (288)", true, false},
       {{0, 5, -1}, {2000, 6, -1}, {4000, 7, -1}, {5000, 7, -1}, {5001, 7, 400}}},
      {{"zero pre-buffer (290)", true, true},
       {{0, 2, 0}, {4999, 2, 0}, {5000, 2, 0}, {5001, 7, 400}, {9000, 7, 400}}},
  };
  for (const auto& entry : table) {
    for (const Expectation& row : entry.rows) {
      next_target =
          std::make_shared<FakeTarget>(entry.band.prebuf_change, entry.band.zero_prebuf, 3);
      ASSERT_EQ(monitor.Register(FacadeId(1), 400), 0);
      monitor.PollOnce(&probe);  // takes the pointer's place
      probe.x_ = probe.x_ + 1;   // input now
      monitor.PollOnce(&probe);
      next_target->ack_window = -1;
      next_target->prebuf_time = -1;
      clock.Advance(std::chrono::milliseconds(row.idle_ms));
      monitor.PollOnce(&probe);
      EXPECT_EQ(next_target->ack_window, row.ack_window)
          << entry.band.name << " idle " << row.idle_ms;
      EXPECT_EQ(next_target->prebuf_time, row.prebuf_time)
          << entry.band.name << " idle " << row.idle_ms;
      monitor.Unregister(FacadeId(1));
    }
  }
}

TEST_F(ActivityMonitorTest, RightAfterRegistrationTheUserCountsAsIdle) {
  ASSERT_EQ(monitor.Register(FacadeId(1), 250), 0);
  monitor.PollOnce(&probe);
  EXPECT_EQ(next_target->prebuf_time, 250);
  EXPECT_EQ(next_target->ack_window, 3 + 4);
}

TEST_F(ActivityMonitorTest, KeysAndTouchesCountAsInput) {
  ASSERT_EQ(monitor.Register(FacadeId(1), 250), 0);
  monitor.PollOnce(&probe);
  EXPECT_EQ(next_target->prebuf_time, 250);
  probe.key_down_ = true;
  monitor.PollOnce(&probe);
  EXPECT_EQ(next_target->prebuf_time, 0) << "a held key is input";
  probe.key_down_ = false;
  clock.Advance(10s);
  monitor.PollOnce(&probe);
  EXPECT_EQ(next_target->prebuf_time, 250);
  probe.touched_ = true;
  monitor.PollOnce(&probe);
  EXPECT_EQ(next_target->prebuf_time, 0) << "a touch is input though the pointer stays";
}

TEST_F(ActivityMonitorTest, FirstTimeKeptThreadFollowsTheRegistrations) {
  EXPECT_FALSE(monitor.ThreadRunning());
  ASSERT_EQ(monitor.Register(FacadeId(1), 100), 0);
  ASSERT_EQ(monitor.Register(FacadeId(1), 900), 0);
  monitor.PollOnce(&probe);
  EXPECT_EQ(next_target->prebuf_time, 100) << "the first registration's time is kept";
  ASSERT_EQ(monitor.Register(FacadeId(2), 100), 0);
  EXPECT_TRUE(monitor.ThreadRunning());
  monitor.Unregister(FacadeId(1));
  EXPECT_TRUE(monitor.ThreadRunning());
  monitor.Unregister(FacadeId(2));
  EXPECT_FALSE(monitor.ThreadRunning()) << "the last one ends the thread";
  monitor.Unregister(FacadeId(3));
  ASSERT_EQ(monitor.Register(FacadeId(1), 100), 0);
  EXPECT_TRUE(monitor.ThreadRunning()) << "registering again starts a new one";
  monitor.Shutdown();
  EXPECT_FALSE(monitor.ThreadRunning());
  EXPECT_FALSE(monitor.IsRegistered(FacadeId(1)));
}

// A target whose requests take a while, like a real receiver's answer, and which counts every
// use after its facade was unregistered.
class SlowTarget : public FakeTarget {
 public:
  SlowTarget(std::atomic<int>& live, std::atomic<int>& late_uses)
      : FakeTarget(true, true, 2), live_(live), late_uses_(late_uses) {}
  ~SlowTarget() override { --live_; }
  void SetAckWindow(int blocks) override {
    if (retired)
      ++late_uses_;
    FakeTarget::SetAckWindow(blocks);
  }
  void SetPreBufTime(uint16_t time) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (retired)
      ++late_uses_;
    FakeTarget::SetPreBufTime(time);
  }

  std::atomic<bool> retired{false};

 private:
  std::atomic<int>& live_;
  std::atomic<int>& late_uses_;
};

// Many threads register and unregister while the monitor thread polls every millisecond; an
// unregistration returns only once no poll uses that facade, so its target is never used after.
TEST(ActivityMonitorStress, RegisterAndUnregisterFromManyThreads) {
  std::atomic<int> live{0};
  std::atomic<int> late_uses{0};
  std::mutex targets_mutex;
  std::map<JXSClient*, std::shared_ptr<SlowTarget>> latest;
  ActivityMonitor monitor(
      platform::RealClock::Instance(), [] { return std::make_unique<FakeProbe>(); },
      [&](JXSClient* facade) {
        ++live;
        auto target = std::make_shared<SlowTarget>(live, late_uses);
        std::lock_guard lock(targets_mutex);
        latest[facade] = target;
        return target;
      },
      std::chrono::milliseconds(1));
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 60; ++round) {
        JXSClient* const facade = FacadeId(uintptr_t(t * 100 + round % 3 + 1));
        EXPECT_EQ(monitor.Register(facade, uint16_t(100 + round)), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(round % 4 * 500));
        monitor.Unregister(facade);
        std::lock_guard lock(targets_mutex);
        latest[facade]->retired = true;
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(late_uses, 0);
  EXPECT_FALSE(monitor.ThreadRunning());
  monitor.Shutdown();
  latest.clear();
  EXPECT_EQ(live, 0) << "every target was released";
}

}  // namespace
}  // namespace velmora::testing
