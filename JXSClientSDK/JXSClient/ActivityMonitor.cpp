/*
 * Runs one thread that samples local input at each interval and sends every registered facade new
 * window and pre-buffer settings. Register starts the thread with the first facade, and Unregister
 * ends it with the last. PollOnce copies the client list under the mutex, marks those facades as
 * in use, and calls them with the mutex released. Unregister waits for these marks to go, which is
 * what lets a caller destroy its facade afterwards.
 */
#include "JXSClientSDK/JXSClient/ActivityMonitor.h"

#include <algorithm>
#include <vector>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/thread_name.h"

namespace {

// The facade's two connections; both guard themselves, so no API lock is taken.
class FacadeTarget final : public ActivityTarget {
 public:
  explicit FacadeTarget(JXSClient* facade) : facade_(facade) {}
  bool SupportsPreBufChange() override { return facade_->GetCmdClient().SupportsPreBufChange(); }
  bool SupportsZeroPreBuf() override { return facade_->GetCmdClient().SupportsZeroPreBuf(); }
  int GetPreBufDepth() override { return facade_->GetCmdClient().GetPreBufDepth(); }
  void SetAckWindow(int blocks) override { facade_->GetIBClient().SetAckWindow(blocks); }
  void SetPreBufTime(uint16_t time) override {
    facade_->GetCmdClient().SetPreBufTime(time, false, false);
  }

 private:
  // Not owned; the facade must stay alive until Unregister returns.
  JXSClient* facade_;
};

}  // namespace

ActivityMonitor::ActivityMonitor(velmora::platform::Clock& clock, ProbeFactory probes,
                                 TargetFactory targets, std::chrono::milliseconds poll_interval)
    : clock_(clock),
      probes_(std::move(probes)),
      targets_(std::move(targets)),
      poll_interval_(poll_interval) {
  if (!probes_)
    probes_ = [] { return velmora::platform::OpenX11InputProbe(); };
  if (!targets_)
    targets_ = [](JXSClient* facade) { return std::make_shared<FacadeTarget>(facade); };
}

ActivityMonitor::~ActivityMonitor() {
  Shutdown();
}

// Built on first use; its destructor ends the thread at process exit.
ActivityMonitor& ActivityMonitor::Process() {
  static ActivityMonitor monitor;
  return monitor;
}

int ActivityMonitor::Register(JXSClient* facade, uint16_t prebuf_time) {
  // The input state is shared, so a new registration makes the user count as idle for the streams
  // already registered too.
  std::lock_guard lock(mutex_);
  // The user counts as idle until input is seen; the pointer's place is taken at the next poll.
  last_input_ms_ = 0;
  last_pointer_.reset();
  if (!thread_) {
    auto running = std::make_shared<bool>(true);
    try {
      thread_ = std::make_unique<std::thread>([this, running] { ThreadBody(running); });
    } catch (const std::system_error&) {
      // thread_ is still null and the facade has not been added, so a later Register can try
      // again.
      return -30;
    }
    running_ = running;
  }
  clients_.try_emplace(facade, Client{prebuf_time, targets_(facade)});
  return 0;
}

void ActivityMonitor::Unregister(JXSClient* facade) {
  std::unique_ptr<std::thread> ending;
  {
    std::unique_lock lock(mutex_);
    clients_.erase(facade);
    // A poll may have copied this facade before the erase and still be calling it.
    changed_.wait(lock, [&] { return in_use_.count(facade) == 0; });
    if (clients_.empty() && thread_) {
      *running_ = false;
      // Moving the pointer out under the lock leaves thread_ null, so a Register during the join
      // starts a new thread with its own flag.
      ending = std::move(thread_);
    }
  }
  changed_.notify_all();
  // Joined outside the lock: the thread's last poll step needs it.
  if (ending && ending->joinable()) {
    if (ending->get_id() == std::this_thread::get_id())
      ending->detach();
    else
      ending->join();
  }
}

void ActivityMonitor::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    clients_.clear();
  }
  // A null facade matches no entry, so this call just ends the thread; the join waits out a poll
  // in progress.
  Unregister(nullptr);
}

bool ActivityMonitor::IsRegistered(JXSClient* facade) {
  std::lock_guard lock(mutex_);
  return clients_.count(facade) != 0;
}

bool ActivityMonitor::ThreadRunning() {
  std::lock_guard lock(mutex_);
  return thread_ != nullptr;
}

void ActivityMonitor::ThreadBody(std::shared_ptr<bool> running) {
  velmora::platform::NameCurrentThread("vm-idle");
  std::unique_ptr<velmora::platform::LocalInputProbe> probe = probes_();
  std::unique_lock lock(mutex_);
  while (*running) {
    changed_.wait_for(lock, poll_interval_, [&] { return !*running; });
    if (!*running)
      break;
    // PollOnce locks the same mutex, which is not recursive.
    lock.unlock();
    PollOnce(probe.get());
    lock.lock();
  }
}

void ActivityMonitor::PollOnce(velmora::platform::LocalInputProbe* probe) {
  const uint64_t now = clock_.NowMs();
  int x = 0, y = 0;
  const bool have_pointer = probe && probe->ReadPointer(&x, &y);
  const bool key_down = probe && probe->AnyKeyDown();
  const bool touched = probe && probe->TakeTouchSeen();
  std::vector<std::pair<JXSClient*, Client>> clients;
  uint32_t idle = 0;
  {
    std::lock_guard lock(mutex_);
    const std::pair<int, int> pointer{x, y};
    // The first position only sets the reference; input counts from the next change. Without this,
    // registering would look like a pointer move.
    if (have_pointer && last_pointer_ != pointer) {
      if (last_pointer_)
        last_input_ms_ = now;
      last_pointer_ = pointer;
    } else if (key_down) {
      last_input_ms_ = now;
    }
    if (touched)
      last_input_ms_ = now;
    idle = static_cast<uint32_t>(now - last_input_ms_);
    for (const auto& [facade, client] : clients_) {
      clients.emplace_back(facade, client);
      // A multiset, because polls may overlap; each one later removes just its own mark through an
      // iterator.
      in_use_.insert(facade);
    }
  }
  // The requests go out without the lock, so registering never waits behind the network.
  for (auto& [facade, client] : clients)
    Adjust(*client.target, client.prebuf_time, idle);
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : clients)
      in_use_.erase(in_use_.find(entry.first));
  }
  changed_.notify_all();
}

void ActivityMonitor::Adjust(ActivityTarget& target, uint16_t prebuf_time, uint32_t idle) {
  // Whole 2 s steps, capped at 2: 1500 ms gives level 0, 2500 ms gives 1, and 60000 ms gives 2.
  // With a depth of 3, level 1 makes the window 3 + 1 + 2 = 6.
  const int level = static_cast<int>(std::min(idle / kLevelStepMs, kHighestLevel));
  if (!target.SupportsPreBufChange()) {
    target.SetAckWindow(target.GetPreBufDepth() + level + 2);
  } else if (idle <= kActiveLimitMs) {
    if (target.SupportsZeroPreBuf()) {
      target.SetAckWindow(kZeroPreBufAckWindow);
      target.SetPreBufTime(0);
    } else {
      target.SetAckWindow(target.GetPreBufDepth() + level + 2);
    }
  } else {
    // Runs again at every poll while the user is idle, so the target receives the same values
    // repeatedly.
    target.SetPreBufTime(prebuf_time);
    target.SetAckWindow(target.GetPreBufDepth() + 4);
  }
}

int RegisterActivityClient(JXSClient* facade, uint16_t prebuf_time) {
  return ActivityMonitor::Process().Register(facade, prebuf_time);
}

void UnregisterActivityClient(JXSClient* facade) {
  ActivityMonitor::Process().Unregister(facade);
}

void ShutdownActivityMonitor() {
  ActivityMonitor::Process().Shutdown();
}
