// X protocol errors caught by the one process-wide trap: traps nest, close in any order and run on
// several threads, and an error afterwards is still caught instead of ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/x11/x11_error_trap.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

namespace {

using velmora::platform::X11ErrorTrap;

// A request that always fails: no resource has the id 0 (BadWindow).
void ProvokeError(Display* display) {
  XMapWindow(display, None);
}

// A connection of its own for one test or thread, to $DISPLAY.
class Connection {
 public:
  Connection() : display_(XOpenDisplay(nullptr)) {}
  ~Connection() {
    if (display_)
      XCloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

class X11ErrorTrapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One connection is shared by several threads below.
    XInitThreads();
  }
  void SetUp() override {
    if (velmora::testing::SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    first_.emplace();
    second_.emplace();
    ASSERT_NE(first_->get(), nullptr);
    ASSERT_NE(second_->get(), nullptr);
  }

  std::optional<Connection> first_;
  std::optional<Connection> second_;
};

TEST_F(X11ErrorTrapTest, TrapClosedOutOfOrderLeavesTheOthersCatching) {
  // A display change opens its trap, a capture starts with a trap for its connection's lifetime,
  // and the display change ends first: the capture's errors must still be caught.
  std::optional<X11ErrorTrap> display_change(std::in_place, second_->get());
  X11ErrorTrap capture(first_->get());
  {
    X11ErrorTrap inner(first_->get());
    ProvokeError(second_->get());
    EXPECT_TRUE(display_change->TakeFailure());
    EXPECT_FALSE(inner.TakeFailure()) << "an error on another connection";
  }
  display_change.reset();
  EXPECT_FALSE(capture.TakeFailure());
  ProvokeError(first_->get());
  EXPECT_TRUE(capture.TakeFailure());
  EXPECT_FALSE(capture.TakeFailure()) << "taken once";
}

TEST_F(X11ErrorTrapTest, NestedTrapsSeeTheErrorsOfRequestsMadeWhileTheyAreOpen) {
  Display* display = first_->get();
  X11ErrorTrap outer(display);
  ProvokeError(display);
  XSync(display, False);
  {
    X11ErrorTrap inner(display);
    EXPECT_FALSE(inner.TakeFailure()) << "the error came before the inner trap opened";
    ProvokeError(display);
    EXPECT_TRUE(inner.TakeFailure());
  }
  EXPECT_TRUE(outer.TakeFailure());
  ProvokeError(display);
  Window focus;
  int revert;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_TRUE(outer.TakeArrivedFailure()) << "arrived with the reply of a later request";
}

TEST_F(X11ErrorTrapTest, ThreadsInterleavingTrapsThenAnErrorIsCaught) {
  // The shared connection keeps a trap for its lifetime while threads open and close traps on it
  // and on connections of their own, nested, in overlapping order.
  Display* shared = first_->get();
  X11ErrorTrap lifetime(shared);
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Connection own;
      if (!own.get()) {
        ++misses;
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        X11ErrorTrap outer(own.get());
        X11ErrorTrap on_shared(shared);
        const bool fail = (round + t) % 2 == 0;
        {
          X11ErrorTrap inner(own.get());
          if (fail)
            ProvokeError(own.get());
          if (inner.TakeFailure() != fail)
            ++misses;
        }
        if (outer.TakeFailure() != fail)
          ++misses;
        if (fail)
          ProvokeError(shared);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_TRUE(lifetime.TakeFailure()) << "the threads' errors on the shared connection";

  ProvokeError(shared);
  EXPECT_TRUE(lifetime.TakeFailure());
  {
    // Closing waits for the answers, so an error of a request made under the trap stays in it.
    X11ErrorTrap last(second_->get());
    ProvokeError(second_->get());
  }
}

}  // namespace
