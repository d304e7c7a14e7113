// Tasks posted to a window's or a thread's loop, the stoppable pump, and a worker's
// interruptible sleep on the window system's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/modal_loop.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kPing = WM_USER + 1;

// What became of one posted task.
struct Fate {
  std::atomic<int> runs{0};
  std::atomic<int> destructions{0};
  std::atomic<bool> ran_while_window_existed{true};
  std::atomic<bool> ran_on_window_thread{true};
  std::thread::id destroyed_on;
  std::atomic<bool> accepted{false};
};

// Captured by a task: records on which thread the task is destroyed. Moves hand the record on,
// so a copy of the task (there should be none) would show as a second destruction.
class Probe {
 public:
  explicit Probe(Fate* fate) : fate_(fate) {}
  Probe(Probe&& other) noexcept : fate_(std::exchange(other.fate_, nullptr)) {}
  Probe(const Probe& other) : fate_(other.fate_) {}
  Probe& operator=(const Probe&) = delete;
  ~Probe() {
    if (fate_) {
      fate_->destroyed_on = std::this_thread::get_id();
      fate_->destructions.fetch_add(1);
    }
  }
  Fate* fate() const { return fate_; }

 private:
  Fate* fate_;
};

class TaskTest : public ::testing::Test {
 protected:
  HeadlessUi ui;
};

TEST_F(TaskTest, TaskRunsOnceOnTheWindowThreadInPostOrderAndReleasesItsCapturesAtOnce) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  std::vector<uint32_t> order;
  std::thread::id ran_on;
  std::thread poster([&, held = std::move(held)]() mutable {
    PostMessage(w.hwnd(), kPing, 1);
    EXPECT_TRUE(PostTask(w.hwnd(), [&, held = std::move(held)] {
      order.push_back(static_cast<uint32_t>(w.Of({kPing}).size()));
      ran_on = std::this_thread::get_id();
    }));
    PostMessage(w.hwnd(), kPing, 2);
  });
  poster.join();
  Message m;
  ASSERT_TRUE(PeekMessage(&m, {}, 0, 0, true));
  DispatchMessage(m);  // the first ping
  ASSERT_TRUE(PeekMessage(&m, {}, 0, 0, false));
  DispatchMessage(m);            // a peeked copy of the task runs it...
  EXPECT_TRUE(watch.expired());  // ...and releases what it held, before the next message
  ui.Pump();                     // the queued original does not run it again
  EXPECT_EQ(order, (std::vector<uint32_t>{1}));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(w.Of({kPing}).size(), 2u);

  EXPECT_FALSE(PostTask(Hwnd{999}, [] { ADD_FAILURE() << "no such window"; }));
}

// Many threads post to a window while its thread runs the tasks and then destroys it. Every
// task runs at most once, only while the window exists and only on its thread; every task is
// destroyed exactly once: on the window's thread once accepted, else by the refused poster.
TEST_F(TaskTest, TasksPostedWhileTheWindowIsDestroyedRunOrAreDroppedOnASafeThread) {
  constexpr int kPosters = 8;
  constexpr int kRefusalsEach = 20;  // a poster goes on until the window is surely gone
  auto w = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(w->Create(TopLevel({0, 0, 10, 10})));
  const Hwnd target = w->hwnd();
  const std::thread::id ui_thread = std::this_thread::get_id();
  std::vector<std::deque<Fate>> fates(kPosters);
  std::atomic<int> runs{0};
  std::atomic<int> posters_done{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int refusals = 0; refusals < kRefusalsEach;) {
        Fate* fate = &fates[p].emplace_back();
        const bool accepted = PostTask(target, [&, probe = Probe(fate)] {
          probe.fate()->runs.fetch_add(1);
          if (!IsWindow(target))
            probe.fate()->ran_while_window_existed = false;
          if (std::this_thread::get_id() != ui_thread)
            probe.fate()->ran_on_window_thread = false;
          runs.fetch_add(1);
        });
        fate->accepted = accepted;
        refusals += accepted ? 0 : 1;
      }
      posters_done.fetch_add(1);
    });
  }
  while (runs.load() < 200)
    PumpWaitingMessages(PumpFilter::kAll);
  w.reset();  // destroys the window while the posters still post
  while (posters_done.load() < kPosters)
    PumpWaitingMessages(PumpFilter::kAll);
  for (auto& t : posters)
    t.join();
  PumpWaitingMessages(PumpFilter::kAll);

  for (const auto& mine : fates) {
    for (const Fate& f : mine) {
      ASSERT_EQ(f.destructions.load(), 1);
      ASSERT_LE(f.runs.load(), 1);
      ASSERT_TRUE(f.ran_while_window_existed);
      ASSERT_TRUE(f.ran_on_window_thread);
      if (f.accepted) {
        ASSERT_EQ(f.destroyed_on, ui_thread);
      } else {
        ASSERT_EQ(f.runs.load(), 0);
      }
    }
  }
}

TEST_F(TaskTest, ThreadTasksRunInThatThreadsLoopAndAreDroppedWhenItEnds) {
  std::promise<ThreadHandle> handle_promise;
  WaitableEvent loop_ended;
  WaitableEvent leave;
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    handle_promise.set_value(CurrentThread());
    RunMessageLoop();  // until the posted task asks it to quit
    loop_ended.Set();
    leave.WaitFor(RealClock::Instance(), 1h);  // then ends without pumping again
  });
  const ThreadHandle handle = handle_promise.get_future().get();
  std::thread::id ran_on;
  ASSERT_TRUE(PostTask(handle, [&] {
    ran_on = std::this_thread::get_id();
    PostQuitMessage(0);
  }));
  ASSERT_TRUE(loop_ended.WaitFor(RealClock::Instance(), 1h));
  Fate queued;
  EXPECT_TRUE(PostTask(handle, [probe = Probe(&queued)] { probe.fate()->runs.fetch_add(1); }));
  leave.Set();
  worker.join();
  EXPECT_EQ(ran_on, worker_id);
  EXPECT_EQ(queued.runs.load(), 0);
  EXPECT_EQ(queued.destructions.load(), 1);
  EXPECT_EQ(queued.destroyed_on, worker_id);  // dropped as the thread ended

  Fate late;
  EXPECT_FALSE(PostTask(handle, [probe = Probe(&late)] { probe.fate()->runs.fetch_add(1); }));
  EXPECT_EQ(late.destructions.load(), 1);
  EXPECT_EQ(late.destroyed_on, std::this_thread::get_id());
  EXPECT_EQ(late.runs.load(), 0);
}

// ----- The stoppable pump ------------------------------------------------------------------------

TEST_F(TaskTest, PumpUntilEndsOnItsEventAQuitOrItsStopWhileTheWindowKeepsRunning) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  WaitableEvent done(/*auto_reset=*/true);
  WaitableEvent stop;

  // A worker finishes: the window's messages ran meanwhile; the auto-reset event is reset.
  std::thread worker([&] {
    PostMessage(w.hwnd(), kPing);
    PostTask(w.hwnd(), [&] { done.Set(); });
  });
  EXPECT_EQ(PumpUntil(&done, &stop), PumpEnd::kEvent);
  worker.join();
  EXPECT_EQ(w.Of({kPing}).size(), 1u);
  EXPECT_FALSE(done.IsSet());

  // The window's own handler raises the stop flag (its Cancel button, say).
  w.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == kPing)
      stop.Set();
    return std::nullopt;
  };
  PostMessage(w.hwnd(), kPing);
  EXPECT_EQ(PumpUntil(&done, &stop), PumpEnd::kStopped);
  stop.Reset();

  // Another thread raises it while nothing else happens.
  std::thread stopper([&] { stop.Set(); });
  EXPECT_EQ(PumpUntil(&done, &stop), PumpEnd::kStopped);
  stopper.join();
  stop.Reset();

  // A quit: the caller is told and the outer loop still sees it.
  PostQuitMessage(4);
  EXPECT_EQ(PumpUntil(&done, &stop), PumpEnd::kQuit);
  EXPECT_EQ(RunMessageLoop(), 4);
}

TEST_F(TaskTest, PumpUntilTimesOutInVirtualTimeWithTimersStillRunning) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  SetTimer(w.hwnd(), 1, 1000);
  const uint64_t start = ui.clock().NowMs();
  std::atomic<bool> pumping{true};
  std::thread mover([&] {
    while (pumping) {
      ui.clock().Advance(100ms);
      std::this_thread::sleep_for(5ms);
    }
  });
  EXPECT_EQ(PumpUntil(nullptr, nullptr, 5s), PumpEnd::kTimeout);
  pumping = false;
  mover.join();
  EXPECT_GE(ui.clock().NowMs() - start, 5000u);
  EXPECT_GE(w.Of({WM_TIMER}).size(), 1u);  // the window's timers ran meanwhile
}

TEST_F(TaskTest, PausesOnAnyClockRunTheWindowAndAQuitDoesNotCutAWaitForAWorkerShort) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  // A pause measured on a clock of its own, not the window system's: it takes its length on
  // that clock while the window's messages run.
  ManualClock pause_clock(/*auto_advance=*/true);
  PostMessage(w.hwnd(), kPing);
  const Clock::TimePoint start = pause_clock.Now();
  EXPECT_EQ(PumpedPause(pause_clock, 200ms), PumpEnd::kTimeout);
  EXPECT_EQ(pause_clock.Now() - start, 200ms);
  EXPECT_EQ(w.Of({kPing}).size(), 1u);
  // A handler that ends what the pause belongs to ends the pause.
  WaitableEvent pause_end;
  PostTask(w.hwnd(), [&] { pause_end.Set(); });
  EXPECT_EQ(PumpedPause(ui.clock(), 1h, &pause_end), PumpEnd::kStopped);

  // A quit while the window waits for a worker: the wait goes on until the worker's end, and
  // the quit is still there for the loop.
  WaitableEvent ended;
  PostQuitMessage(2);
  std::thread worker([&] {
    std::this_thread::sleep_for(20ms);
    ended.Set();
  });
  EXPECT_TRUE(WaitPumping(ended, 1h, ui.clock()));
  worker.join();
  EXPECT_EQ(RunMessageLoop(), 2);
}

// ----- A worker's interruptible sleep ------------------------------------------------------------

TEST_F(TaskTest, WorkerSleepRunsInVirtualTimeAndItsStopEndsItAtOnce) {
  WaitableEvent stop;
  std::atomic<int> result{-1};
  std::thread worker([&] { result = WaitForEvent(stop, 10s) ? 1 : 0; });
  while (ui.clock().Sleepers() == 0)
    std::this_thread::yield();
  ui.clock().Advance(9999ms);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(result.load(), -1);  // still asleep: only virtual time counts
  ui.clock().Advance(1ms);
  worker.join();
  EXPECT_EQ(result.load(), 0);  // slept the whole time

  const uint64_t before = ui.clock().NowMs();
  std::thread stopped([&] { result = WaitForEvent(stop, 1h) ? 1 : 0; });
  while (ui.clock().Sleepers() == 0)
    std::this_thread::yield();
  stop.Set();
  stopped.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(ui.clock().NowMs(), before);  // ended by the stop, not by time
}

}  // namespace
}  // namespace velmora::platform::testing
