// The idle monitor: while image streams run, it watches the local user and trades the
// receiver's pre-buffer against delay. In use (pointer moved, key held, touch), it asks for low
// delay; after 5 s without input it restores the pre-buffer time each stream started with and
// widens the acknowledgement window. One thread serves every registered facade.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "platform/activity/local_input_probe.h"
#include "platform/core/clock.h"

class JXSClient;

// What the monitor changes on a registered stream (the facade's two connections).
class ActivityTarget {
 public:
  virtual ~ActivityTarget() = default;
  virtual bool SupportsPreBufChange() = 0;
  virtual bool SupportsZeroPreBuf() = 0;
  virtual int GetPreBufDepth() = 0;
  virtual void SetAckWindow(int blocks) = 0;
  virtual void SetPreBufTime(uint16_t time) = 0;
};

class ActivityMonitor {
 public:
  static constexpr int kPollMs = 100;
  static constexpr uint32_t kActiveLimitMs = 5000;
  static constexpr uint32_t kLevelStepMs = 2000;
  static constexpr uint32_t kHighestLevel = 2;
  static constexpr int kZeroPreBufAckWindow = 2;

  using ProbeFactory = std::function<std::unique_ptr<velmora::platform::LocalInputProbe>()>;
  using TargetFactory = std::function<std::shared_ptr<ActivityTarget>(JXSClient*)>;

  // Defaults: real time, the X display, the facade's own connections and a poll every 100 ms
  // (tests that drive the poll step themselves give a long interval).
  ActivityMonitor(velmora::platform::Clock& clock = velmora::platform::RealClock::Instance(),
                  ProbeFactory probes = nullptr, TargetFactory targets = nullptr,
                  std::chrono::milliseconds poll_interval = std::chrono::milliseconds(kPollMs));
  ~ActivityMonitor();
  ActivityMonitor(const ActivityMonitor&) = delete;
  ActivityMonitor& operator=(const ActivityMonitor&) = delete;

  // The monitor of this process.
  static ActivityMonitor& Process();

  // 0, or -30 when the monitor thread cannot be started. A facade registered already keeps its
  // first pre-buffer time.
  int Register(JXSClient* facade, uint16_t prebuf_time);
  // Removes the facade; returns only once no poll step uses it any more. The last one ends the
  // thread.
  void Unregister(JXSClient* facade);
  void Shutdown();

  // One poll: reads the local input and adjusts every registered stream. The thread calls it
  // every 100 ms; tests call it directly.
  void PollOnce(velmora::platform::LocalInputProbe* probe);

  bool IsRegistered(JXSClient* facade);
  bool ThreadRunning();

 private:
  struct Client {
    uint16_t prebuf_time = 0;
    std::shared_ptr<ActivityTarget> target;
  };
  void ThreadBody(std::shared_ptr<bool> running);
  void Adjust(ActivityTarget& target, uint16_t prebuf_time, uint32_t idle);

  velmora::platform::Clock& clock_;
  ProbeFactory probes_;
  TargetFactory targets_;
  std::chrono::milliseconds poll_interval_;

  // One lock and one condition for all of the state below; no request is sent while it is held.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<JXSClient*, Client> clients_;
  std::multiset<JXSClient*> in_use_;
  uint64_t last_input_ms_ = 0;
  std::optional<std::pair<int, int>> last_pointer_;
  std::unique_ptr<std::thread> thread_;
  // The running thread's own loop flag (guarded by mutex_), so a thread being joined is never
  // revived by a new registration.
  std::shared_ptr<bool> running_;
};

// The process-wide entry points the facade uses.
int RegisterActivityClient(JXSClient* facade, uint16_t prebuf_time);
void UnregisterActivityClient(JXSClient* facade);
void ShutdownActivityMonitor();
