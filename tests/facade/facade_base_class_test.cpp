// The facade as the application's base class: what a subclass can reach, and how its callbacks
// must hand work to the UI thread. OnStartPlayImage runs on the dispatcher thread while that
// thread holds the facade's API lock; a UI thread that calls the facade meanwhile waits for it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "tests/facade/facade_fixture.h"
#include "tests/stream/stream_fixtures.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// ---- what an application's subclass reaches ----------------------------------------------------

class ApplicationFacade : public QzRdpProvider {
 public:
  // How many of the listed members this subclass can use.
  // clang-format off
  template <typename F = ApplicationFacade>
  static constexpr int ReachableHelpers() {
    return requires(F& f) { f.StopTheOthers(0); } +
           requires(F& f) { f.StartPlayImageImpl(PlayPosition{0}); } +
           requires(F& f, bool* changed) { f.ChangeFrameBuffer(PlayPosition{0}, changed); } +
           requires(F& f, int* w) { f.GetCaptureSize(w, w); } +
           requires(F& f) { f.SupportsImageCoding(uint8_t{4}); } +
           requires(F& f) { f.BuildMmshUrl(uint16_t{0}); } +
           requires(F& f) { f.HandleAbsoluteInput(std::span<const uint8_t>{}); } +
           requires(F& f) { f.SetMediaPeer(0); } +
           requires(F& f) { f.m_nAbsState; } +
           requires(F& f) { JXSClient::AdaptorAccess::CloseLock(f); };
  }
  // A control: the API and the protected operations tests use stay reachable.
  template <typename F = ApplicationFacade>
  static constexpr int ReachableApi() {
    return requires(F& f) { f.StartPlayImage(PlayPosition{0}); } +
           requires(F& f) { f.LoginImpl(false, 0, "", ""); } +
           requires(F& f, int* w) { f.ComputeImageSize(0, 0, w, w); };
  }
  // clang-format on
};

static_assert(ApplicationFacade::ReachableHelpers() == 0);
static_assert(ApplicationFacade::ReachableApi() == 3);

// ---- callbacks and the API lock ----------------------------------------------------------------

// Stands in for the UI thread: runs posted tasks in order; tasks still queued at the end are
// dropped.
class TaskThread {
 public:
  TaskThread() : thread_([this] { Run(); }) {}
  ~TaskThread() { Stop(); }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (stop_)
        return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread thread_;  // last: it uses the members above
};

// Answers a receiver-ordered start by having the UI thread ask the receiver for its volume.
class HandOffFacade : public TestFacade {
 public:
  enum class Callback { kPostsAndReturns, kPostsAndWaits };
  struct Seen {
    bool ui_call_started = false;
    bool ui_call_done = false;
    bool callback_returned = false;
    // Whether the UI thread's call got through while the callback waited for it.
    bool done_while_callback_waited = false;
    // Whether the callback had returned by the time the UI thread's call did.
    bool done_after_callback = false;
  };

  HandOffFacade(TaskThread& ui, Callback callback) : ui_(ui), callback_(callback) {}
  // The connections' threads end before this object's override goes away.
  ~HandOffFacade() override { ShutdownConnections(); }

  void OnStartPlayImage(const uint8_t*) override {
    ui_.Post([this] {
      Update([](Seen& s) { s.ui_call_started = true; });
      GetVolLevel();
      Update([](Seen& s) {
        s.ui_call_done = true;
        s.done_after_callback = s.callback_returned;
      });
    });
    if (callback_ == Callback::kPostsAndWaits) {
      // A blocking hand-off (a cross-thread send), bounded here so that the test ends: first
      // until the UI thread is inside its facade call, then a while for that call to return.
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, 10s, [this] { return seen_.ui_call_started; });
      seen_.done_while_callback_waited =
          changed_.wait_for(lock, 300ms, [this] { return seen_.ui_call_done; });
    }
    Update([](Seen& s) { s.callback_returned = true; });
  }

  Seen Get() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool WaitFor(const std::function<bool(const Seen&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return done(seen_); });
  }

 private:
  // Notifies under the lock: a waiter that sees the change may end this object at once.
  void Update(const std::function<void(Seen&)>& change) {
    std::lock_guard lock(mutex_);
    change(seen_);
    changed_.notify_all();
  }

  TaskThread& ui_;
  const Callback callback_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Seen seen_;
};

class FacadeCallbackLockTest : public FacadeTest {
 protected:
  void SetUp() override {
    IBClient::UseFrameSourceFactory(std::make_shared<SyntheticFactory>(640, 480));
  }
  // The logout ends any facade call the UI thread is in; then no task touches the facade.
  void TearDown() override {
    if (facade)
      facade->Logout();
    ui.Stop();
    facade.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }
  HandOffFacade& Connect(HandOffFacade::Callback callback) {
    StartReceiver(SmallReceiver());
    facade = std::make_unique<HandOffFacade>(ui, callback);
    facade->SetControlPorts({receiver->control_port()});
    facade->SetCaptureFactory(
        [] { return std::make_unique<platform::SyntheticFrameSource>(640, 480); });
    EXPECT_EQ(Login(), 0) << facade->GetErrorText();
    return static_cast<HandOffFacade&>(*facade);
  }

  TaskThread ui;
};

TEST_F(FacadeCallbackLockTest, ACallbackThatPostsAndReturnsLetsTheUiThreadsCallThrough) {
  HandOffFacade& app = Connect(HandOffFacade::Callback::kPostsAndReturns);
  const size_t queries = receiver->CountFrames(wire::kGetDeviceCap);
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStartPlayImage, {0x02}));
  ASSERT_TRUE(app.WaitFor([](const HandOffFacade::Seen& s) { return s.ui_call_done; }));
  EXPECT_TRUE(app.Get().done_after_callback);
  EXPECT_GT(receiver->CountFrames(wire::kGetDeviceCap), queries);
  EXPECT_TRUE(receiver->WaitForAck(wire::kEvtStartPlayImage, 10000));
}

TEST_F(FacadeCallbackLockTest, ACallbackThatWaitsForTheUiThreadHoldsItsCallUntilItGivesUp) {
  HandOffFacade& app = Connect(HandOffFacade::Callback::kPostsAndWaits);
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStartPlayImage, {0x02}));
  ASSERT_TRUE(app.WaitFor([](const HandOffFacade::Seen& s) { return s.callback_returned; }));
  const HandOffFacade::Seen seen = app.Get();
  ASSERT_TRUE(seen.ui_call_started);
  // Without the bound the two threads would wait for each other for ever.
  EXPECT_FALSE(seen.done_while_callback_waited);
  ASSERT_TRUE(app.WaitFor([](const HandOffFacade::Seen& s) { return s.ui_call_done; }));
  EXPECT_TRUE(app.Get().done_after_callback);
}

}  // namespace
}  // namespace velmora::testing
