// Windows are changed only by the thread that made them: debug and test builds stop the program
// at a change made from another thread, naming the call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

// Joins before returning, so the call may capture the caller's locals by reference, and what it
// wrote can be read afterwards without a lock.
void OnAnotherThread(const std::function<void()>& call) {
  std::thread(call).join();
}

TEST(WindowThreadCheckTest, ChangesFromAnotherThreadStopTheProgramAndNameTheCall) {
  if (!WindowSystem::kChecksWindowThread) {
    // Release builds check nothing: the change goes through.
    HeadlessUi ui;
    RecordingWindow window;
    ASSERT_TRUE(window.Create(TopLevel({0, 0, 10, 10})));
    OnAnotherThread([&] { SetWindowText(window.hwnd(), "changed"); });
    EXPECT_EQ(GetWindowText(window.hwnd()), "changed");
    return;
  }
  // This style runs the test program anew for each death test instead of only forking, which
  // matters because the statement below starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* call;
    std::function<void(Hwnd)> make;
  };
  // The first field must be spelled as the call appears in the message, since it begins the
  // expected pattern.
  const Case cases[] = {
      {"SetWindowText", [](Hwnd h) { SetWindowText(h, "changed"); }},
      {"ShowWindow", [](Hwnd h) { ShowWindow(h, SW_HIDE); }},
      {"MoveWindow",
       [](Hwnd h) {
         MoveWindow(h, {1, 1, 20, 20});
       }},
      {"SetTimer", [](Hwnd h) { SetTimer(h, 7, 100); }},
      {"DestroyWindow", [](Hwnd h) { DestroyWindow(h); }},
  };
  for (const Case& c : cases) {
    // The window system and window are made inside the statement, so they belong to the child
    // process that is to die. If Create fails there, nothing stops the child and the expectation
    // fails.
    EXPECT_DEATH(
        {
          HeadlessUi ui;
          RecordingWindow window;
          if (window.Create(TopLevel({0, 0, 10, 10}, "Checked", "checked")))
            OnAnotherThread([&] { c.make(window.hwnd()); });
        },
        std::string(c.call) + " on the window [0-9]+ \\(class \"Checked\", title \"checked\"\\) " +
            "from a thread that did not make it")
        << c.call;
  }
}

TEST(WindowThreadCheckTest, OtherThreadsStillReadPostAndInvalidate) {
  HeadlessUi ui;
  RecordingWindow window;
  ASSERT_TRUE(window.Create(TopLevel({0, 0, 10, 10}, "Checked", "checked")));
  ShowWindow(window.hwnd(), SW_SHOW);
  // Takes the first paint now, so that the invalidation from the other thread gives a second one
  // and is not merged with it.
  ui.Pump();
  std::string title;
  OnAnotherThread([&] {
    title = GetWindowText(window.hwnd());
    InvalidateRect(window.hwnd());
    PostMessage(window.hwnd(), WM_USER + 1);
  });
  EXPECT_EQ(title, "checked");
  ui.Pump();
  EXPECT_EQ(window.Of({WM_USER + 1}).size(), 1u);
  // One paint from showing the window, one from InvalidateRect.
  EXPECT_EQ(window.Of({WM_PAINT}).size(), 2u);
}

}  // namespace
}  // namespace velmora::platform::testing
