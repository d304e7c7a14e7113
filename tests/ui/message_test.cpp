/*
 * Checks how messages travel: sent directly, posted across threads, produced by timers and
 * painting, or dispatched by nested modal loops and message boxes. Most tests record what a window
 * receives and compare the recording with the expected order or count. Timers and timeouts follow
 * the fixture's virtual clock, so a test that blocks its own thread needs a second thread to move
 * time or raise an event. Such helper threads are joined before the values they wrote are read.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <thread>

#include "platform/core/message_pump.h"
#include "platform/ui/dialog_service.h"
#include "platform/ui/modal_loop.h"
#include "tests/support/thread_times.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

constexpr uint32_t kPing = WM_USER + 1;
constexpr uint32_t kPong = WM_USER + 2;

class MessageTest : public ::testing::Test {
 protected:
  HeadlessUi ui;
};

TEST_F(MessageTest, SendOnTheSameThreadRunsTheHandlerAtOnce) {
  RecordingWindow w;
  w.handler = [](uint32_t m, WParam wp, LParam) -> std::optional<LResult> {
    if (m == kPing)
      return static_cast<LResult>(wp * 2);
    return std::nullopt;
  };
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  EXPECT_EQ(SendMessage(w.hwnd(), kPing, 21), 42);
  EXPECT_EQ(SendMessage(Hwnd{999}, kPing, 21), 0);  // no such window
}

TEST_F(MessageTest, CrossThreadSendWaitsAndServicesSendsToTheWaitingThread) {
  RecordingWindow mine;
  ASSERT_TRUE(mine.Create(TopLevel({0, 0, 10, 10})));
  mine.handler = [](uint32_t m, WParam wp, LParam) -> std::optional<LResult> {
    if (m == kPong)
      return static_cast<LResult>(wp + 1);
    return std::nullopt;
  };
  // The handle crosses threads as a plain number. It is stored before the created flag, so whoever
  // sees the flag set also sees the handle.
  std::atomic<uint64_t> theirs_handle{0};
  std::atomic<bool> created{false};
  std::thread other([&] {
    RecordingWindow theirs;
    // Answers a ping by sending a pong back to the pinging thread, which must answer it while
    // it still waits for this reply.
    theirs.handler = [&](uint32_t m, WParam wp, LParam) -> std::optional<LResult> {
      // With 4 as the parameter, the pong returns 4 + 1 = 5 and this reply becomes 5 * 10 = 50.
      // The nested send finishes only if the first thread answers while it is itself blocked in
      // its send.
      if (m == kPing)
        return SendMessage(mine.hwnd(), kPong, wp) * 10;
      if (m == WM_CLOSE) {
        // Ends the loop below. The window object then goes out of scope on the thread that created
        // it.
        PostQuitMessage(0);
        return 0;
      }
      return std::nullopt;
    };
    theirs.Create(TopLevel({0, 0, 10, 10}));
    theirs_handle = theirs.hwnd().value;
    created = true;
    RunMessageLoop();
  });
  while (!created)
    std::this_thread::yield();
  const Hwnd theirs{theirs_handle.load()};
  EXPECT_EQ(SendMessage(theirs, kPing, 4), 50);
  // Nothing has been pumped on this thread, so the pong can only have been handled inside the send
  // above.
  EXPECT_EQ(mine.Of({kPong}).size(), 1u);
  PostMessage(theirs, WM_CLOSE);
  other.join();
  // The thread has ended: a send to its (destroyed) window fails instead of blocking.
  EXPECT_EQ(SendMessage(theirs, kPing, 4), 0);
}

TEST_F(MessageTest, PostFromAnotherThreadIsRetrievedInOrder) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  // Clears out the creation messages; otherwise GetMessage below could return one of them before
  // the first ping.
  ui.Pump();
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      PostMessage(w.hwnd(), kPing, static_cast<WParam>(i));
  });
  // All three messages are queued before the first is read, so the test is about their order and
  // not about blocking.
  poster.join();
  Message m;
  for (WParam i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, kPing);
    EXPECT_EQ(m.wparam, i);
  }
  EXPECT_FALSE(PeekMessage(&m, {}, 0, 0, true));
}

TEST_F(MessageTest, TimerPaintPumpRunsTimersThenPaintAndLeavesOtherMessages) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();  // first paint
  w.Clear();
  // Posted first, yet it must still be waiting after the limited pump has run.
  PostMessage(w.hwnd(), kPing);
  SetTimer(w.hwnd(), 7, 100);
  // Moving the clock directly only makes the timer due. Unlike the Advance of the fixture's ui
  // object, it dispatches nothing.
  ui.clock().Advance(std::chrono::milliseconds(100));
  InvalidateRect(w.hwnd());
  PumpTimerPaintMessages();  // through the SDK's hook on this thread
  // The ping is part of the filter, so the comparison would fail if it had been dispatched as
  // well.
  EXPECT_EQ(w.Numbers({WM_TIMER, WM_PAINT, kPing}), (std::vector<uint32_t>{WM_TIMER, WM_PAINT}));
  PumpAllMessages();
  EXPECT_EQ(w.Of({kPing}).size(), 1u);
}

TEST_F(MessageTest, TimersRunInVirtualTimeAndAreCoalesced) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  SetTimer(w.hwnd(), 1, 100);
  ui.Advance(99);
  EXPECT_TRUE(w.Of({WM_TIMER}).empty());
  ui.Advance(1);
  ASSERT_EQ(w.Of({WM_TIMER}).size(), 1u);
  EXPECT_EQ(w.Of({WM_TIMER})[0].w, 1u);
  // Ten intervals pass unpumped: one WM_TIMER, not ten.
  ui.clock().Advance(std::chrono::milliseconds(1000));
  ui.Pump();
  EXPECT_EQ(w.Of({WM_TIMER}).size(), 2u);
  // Re-arming replaces the interval; killing stops it.
  SetTimer(w.hwnd(), 1, 500);
  // The old interval of 100 ms would have fired here, but the new one of 500 ms has not yet
  // passed.
  ui.Advance(100);
  EXPECT_EQ(w.Of({WM_TIMER}).size(), 2u);
  EXPECT_TRUE(KillTimer(w.hwnd(), 1));
  ui.Advance(1000);
  EXPECT_EQ(w.Of({WM_TIMER}).size(), 2u);
  // The result tells whether there was a timer to stop, so a second kill reports false.
  EXPECT_FALSE(KillTimer(w.hwnd(), 1));
}

TEST_F(MessageTest, GetMessageWakesForATimerWhenVirtualTimeMovesOnAnotherThread) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  SetTimer(w.hwnd(), 3, 1000);
  // Time moves once the loop sleeps: a move before that would only push its sleep further on.
  std::thread mover([&] {
    // A limit in real time, so that this thread cannot spin for ever if the loop never goes to
    // sleep.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ui.clock().Sleepers() == 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    ui.clock().Advance(std::chrono::milliseconds(1000));
  });
  Message m;
  ASSERT_TRUE(GetMessage(&m));
  mover.join();
  EXPECT_EQ(m.message, WM_TIMER);
}

// The times the thread `tid` of this process has been scheduled so far.
double TimesScheduled(int tid) {
  for (const auto& thread : velmora::testing::ThisProcessThreads()) {
    if (thread.tid == tid)
      return thread.slices;
  }
  return -1;
}

TEST_F(MessageTest, AnIdleLoopSleepsThroughVirtualTimeUntilItsTimerIsDue) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  const uint64_t start = ui.clock().NowMs();
  SetTimer(w.hwnd(), 1, 2000);
  // The test's own thread is the one that blocks in GetMessage, so its id is taken here and not
  // inside the mover.
  const int loop_thread = static_cast<int>(gettid());
  // Written by the mover and read only after the join, so it needs no atomic.
  double wakes = -1;
  std::thread mover([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ui.clock().Sleepers() == 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    // The baseline is taken once the loop sleeps, so that the switches made on its way there are
    // not counted.
    const double before = TimesScheduled(loop_thread);
    for (int i = 0; i < 10; ++i) {  // a virtual second, in real milliseconds
      ui.clock().Advance(std::chrono::milliseconds(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Ten steps of 100 ms reach only half of the 2000 ms timer, so the loop had no reason to wake.
    // The reading must come before the next advance, which makes the timer due and wakes it.
    wakes = TimesScheduled(loop_thread) - before;
    ui.clock().Advance(std::chrono::milliseconds(1000));
  });
  Message m;
  ASSERT_TRUE(GetMessage(&m));
  mover.join();
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.time - start, 2000u);  // on time
}

TEST_F(MessageTest, QuitEndsNestedModalLoopsOutwardAndTheMainLoop) {
  RecordingWindow owner, outer, inner;
  ASSERT_TRUE(owner.Create(TopLevel({0, 0, 50, 50})));
  auto outer_params = TopLevel({10, 10, 40, 40});
  outer_params.owner = owner.hwnd();
  ASSERT_TRUE(outer.Create(outer_params));
  auto inner_params = TopLevel({20, 20, 30, 30});
  inner_params.owner = outer.hwnd();
  ASSERT_TRUE(inner.Create(inner_params));
  int inner_result = 0;
  bool owner_enabled_inside = true;
  outer.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == kPing) {
      owner_enabled_inside = IsWindowEnabled(owner.hwnd());
      // Runs the inner loop from within a message of the outer one, which makes the two loops
      // nested.
      inner_result = RunModalLoop(inner.hwnd());
    }
    return std::nullopt;
  };
  inner.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == kPing)
      PostQuitMessage(5);
    return std::nullopt;
  };
  PostMessage(outer.hwnd(), kPing);
  // Both pings are queued up front. The outer one starts the inner loop, which dispatches this one
  // and so posts the quit while two loops are active.
  PostMessage(inner.hwnd(), kPing);
  // A loop ended by a quit returns -1 and leaves the quit for the loop around it, so the code 5
  // travels out to RunMessageLoop.
  EXPECT_EQ(RunModalLoop(outer.hwnd()), -1);
  EXPECT_EQ(inner_result, -1);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));  // enabled again after the loop
  EXPECT_EQ(RunMessageLoop(), 5);              // the quit reached the outermost loop
}

TEST_F(MessageTest, EndModalLoopReturnsItsResultFromAnyThread) {
  RecordingWindow dialog;
  ASSERT_TRUE(dialog.Create(TopLevel({0, 0, 10, 10})));
  dialog.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == kPing)
      EndModalLoop(dialog.hwnd(), 7);
    return std::nullopt;
  };
  PostMessage(dialog.hwnd(), kPing);
  EXPECT_EQ(RunModalLoop(dialog.hwnd()), 7);
  EXPECT_FALSE(IsInModalLoop(dialog.hwnd()));

  std::atomic<bool> in_loop{false};
  dialog.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == kPing)
      in_loop = true;
    return std::nullopt;
  };
  PostMessage(dialog.hwnd(), kPing);
  std::thread ender([&] {
    while (!in_loop)
      std::this_thread::yield();
    EndModalLoop(dialog.hwnd(), 9);
  });
  EXPECT_EQ(RunModalLoop(dialog.hwnd()), 9);
  ender.join();
  EXPECT_FALSE(EndModalLoop(dialog.hwnd(), 1));  // no loop runs
}

TEST_F(MessageTest, WaitReturnsForEventFdMessageAndTimeout) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  // The wait also returns for messages, so leftovers from creating the window would end it with
  // the wrong result.
  ui.Pump();
  WaitableEvent event(/*auto_reset=*/true);
  std::thread setter([&] { event.Set(); });
  EXPECT_EQ(WaitForEventOrMessage(&event), WaitResult::kEvent);
  setter.join();
  EXPECT_FALSE(event.IsSet());  // auto-reset by the wait

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // One unread byte keeps the read end readable. The event was reset by the previous wait, so only
  // the descriptor can end this one.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(WaitForEventOrMessage(&event, fds[0]), WaitResult::kFd);
  close(fds[0]);
  close(fds[1]);

  std::thread poster([&] { PostMessage(w.hwnd(), kPing); });
  EXPECT_EQ(WaitForEventOrMessage(&event), WaitResult::kMessage);
  poster.join();
  // Removes the ping that ended the last wait; the next wait must find nothing but its timeout.
  ui.Pump();

  // Virtual time moves in small steps until the wait gives up.
  std::atomic<bool> waiting{true};
  std::thread mover([&] {
    while (waiting) {
      // Time keeps moving until the wait is over, because its 50 ms count from its own start. A
      // single jump made too early would be lost.
      ui.clock().Advance(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(WaitForEventOrMessage(&event, -1, std::chrono::milliseconds(50)), WaitResult::kTimeout);
  waiting = false;
  mover.join();
}

TEST_F(MessageTest, SendsFromAnotherThreadAreServicedWhileWaitingForAnEvent) {
  RecordingWindow w;
  w.handler = [](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == kPing)
      return 11;
    return std::nullopt;
  };
  ASSERT_TRUE(w.Create(TopLevel({0, 0, 10, 10})));
  ui.Pump();
  WaitableEvent done;
  LResult answer = 0;
  std::thread sender([&] {
    answer = SendMessage(w.hwnd(), kPing);
    done.Set();
  });
  // The sender sets the event only after its send was answered, so this wait must run the handler
  // itself or neither thread would get on. A return for another reason is pumped and the wait
  // repeated.
  while (WaitForEventOrMessage(&done) != WaitResult::kEvent)
    ui.Pump();
  sender.join();
  EXPECT_EQ(answer, 11);
}

TEST_F(MessageTest, FindWindowByClassAndTitleIncludesHiddenWindows) {
  RecordingWindow a, b;
  ASSERT_TRUE(a.Create(TopLevel({0, 0, 10, 10}, "Kestrane", "Kestrane")));
  auto hidden = TopLevel({0, 0, 10, 10}, "Kestrane", "Kestrane_common");
  // Replaces the style with one that lacks WS_VISIBLE, so the window exists but is not shown.
  hidden.style = WS_POPUP;
  ASSERT_TRUE(b.Create(hidden));
  const std::string cls = "Kestrane", title = "Kestrane_common", other = "Nope";
  EXPECT_EQ(FindWindow(&cls, &title), b.hwnd());
  // A null class matches windows of any class. The string used for the class above serves here as
  // the title.
  EXPECT_EQ(FindWindow(nullptr, &cls), a.hwnd());
  EXPECT_FALSE(FindWindow(&other, nullptr));
  b.Destroy();
  EXPECT_FALSE(FindWindow(&cls, &title));
}

TEST_F(MessageTest, RegisteredMessagesAreStableByNameAndBroadcastReachesTopLevels) {
  const uint32_t stop = RegisterWindowMessage("StopR5MX");
  EXPECT_GE(stop, kFirstRegisteredMessage);
  // Names are compared without regard to case, so the same number comes back.
  EXPECT_EQ(RegisterWindowMessage("stopr5mx"), stop);
  EXPECT_NE(RegisterWindowMessage("Other"), stop);
  RecordingWindow a, b;
  ASSERT_TRUE(a.Create(TopLevel({0, 0, 10, 10})));
  ASSERT_TRUE(b.Create(TopLevel({0, 0, 10, 10})));
  PostMessage(kHwndBroadcast, stop);
  ui.Pump();
  EXPECT_EQ(a.Of({stop}).size(), 1u);
  EXPECT_EQ(b.Of({stop}).size(), 1u);
}

TEST_F(MessageTest, DestroyingAWindowDestroysChildrenAndOwnedWindowsAndDropsItsMessages) {
  // Held by pointer so that it can be destroyed in mid-test while the other two objects live on
  // and can be examined.
  auto parent = std::make_unique<RecordingWindow>();
  RecordingWindow child, owned;
  ASSERT_TRUE(parent->Create(TopLevel({0, 0, 100, 100})));
  ASSERT_TRUE(child.Create(Child(parent->hwnd(), {0, 0, 10, 10}, 5)));
  auto owned_params = TopLevel({0, 0, 10, 10});
  owned_params.owner = parent->hwnd();
  ASSERT_TRUE(owned.Create(owned_params));
  EXPECT_EQ(GetDlgItem(parent->hwnd(), 5), child.hwnd());
  const Hwnd h = parent->hwnd();
  PostMessage(h, kPing);
  parent.reset();
  EXPECT_FALSE(IsWindow(h));
  // The recorder outlives its window: the handle is now empty, but the messages received up to the
  // destruction can still be read.
  EXPECT_FALSE(child.hwnd());
  EXPECT_FALSE(owned.hwnd());
  EXPECT_EQ(child.Of({WM_DESTROY}).size(), 1u);
  ui.Pump();  // the posted message to the dead window goes nowhere
}

}  // namespace
}  // namespace velmora::platform::testing

namespace velmora::platform::testing {
namespace {

TEST_F(MessageTest, MessageBoxesAnswerFromTheScriptOrFromTheUser) {
  ScriptedDialogService script;
  script.AddMessageBoxAnswer(IDYES);
  ui.system().SetDialogService(&script);
  EXPECT_EQ(MessageBox({}, "Exit now?", "Velmora3", MB_YESNO), IDYES);
  // Once the script has run out, a yes/no question is answered with no.
  EXPECT_EQ(MessageBox({}, "Again?", "Velmora3", MB_YESNO), IDNO);  // unscripted
  script.AddFileChoice("/tmp/a.mp4");
  EXPECT_EQ(ChooseOpenFile({}, {}), "/tmp/a.mp4");
  EXPECT_EQ(ChooseOpenFile({}, {}), std::nullopt);
  // Only the message boxes are listed here; the two file choices are not.
  ASSERT_EQ(script.asked().size(), 2u);
  EXPECT_EQ(script.asked()[0].text, "Exit now?");

  // The built-in box: Enter answers its first button, Esc its last.
  ui.system().SetDialogService(nullptr);
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(TopLevel({0, 0, 400, 300})));
  uint32_t key = VK_RETURN;
  owner.handler = [&](uint32_t m, WParam w, LParam) -> std::optional<LResult> {
    // MessageBox blocks this thread in its own loop, so the key press has to come from a message
    // handled in there. The timer is stopped first, so that each box gets one key.
    if (m == WM_TIMER && w == 9) {
      KillTimer(owner.hwnd(), 9);
      ui.backend().KeyDown(key);
    }
    return std::nullopt;
  };
  for (const auto& [k, expected] : {std::pair{VK_RETURN, IDOK}, std::pair{VK_ESCAPE, IDCANCEL}}) {
    key = k;
    SetTimer(owner.hwnd(), 9, 10);
    // Moves time on while the box blocks: 50 steps of 5 ms make 250 ms, well past the timer's 10
    // ms.
    std::thread mover([&] {
      for (int i = 0; i < 50; ++i) {
        ui.clock().Advance(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    EXPECT_EQ(MessageBox(owner.hwnd(), "Close the dialog?", "Velmora3", MB_OKCANCEL), expected);
    mover.join();
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
}

}  // namespace
}  // namespace velmora::platform::testing
