// The remote-input provider without a display: absolute-coordinate arithmetic, the text count,
// lock-key records and their timer, login and play bookkeeping, the touch-injection plug-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpGeometry.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "platform/input/fixed_monitor_layout.h"
#include "platform/system/windows_version.h"
#include "tests/input/fake_facade.h"

namespace {

namespace vp = velmora::platform;
using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// Keeps each event in arrival order and reports one event as injected, so the provider sees
// success without a display.
class RecordingInjector : public vp::InputInjector {
 public:
  int SendKeyboard(const vp::KeyboardInput& input) override {
    keys.push_back(input);
    return 1;
  }
  int SendMouse(const vp::MouseInput& input) override {
    mice.push_back(input);
    return 1;
  }
  void ReleaseTextKeys() override { ++releases; }

  std::vector<vp::KeyboardInput> keys;
  std::vector<vp::MouseInput> mice;
  int releases = 0;
};

class ScriptedLockKeys : public vp::LockKeySource {
 public:
  bool IsToggled(vp::LockKey key) override { return on[static_cast<int>(key)]; }
  // Atomic because a test flips the states while the timer thread may read them. The index is the
  // numeric LockKey, which is also the key byte in the expected frames.
  std::atomic<bool> on[3] = {false, false, false};
};

// The layout, injector and lock keys are shared with the provider through platform_, so a test can
// steer and inspect them while the provider runs.
class QzRdpProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.monitors = layout_;
    platform_.injector = injector_;
    platform_.lock_keys = lock_keys_;
    platform_.clock = &clock_;
    platform_.touch_library = FAKE_TOUCH_LIBRARY;
  }
  void TearDown() override {
    if (provider_) {
      clock_.SetAutoAdvance(true);  // lets a running lock-key timer see its stop
      provider_->SetViewport(-1, -1, -1, -1);
      provider_->Logout();
      provider_.reset();
    }
  }

  // Built on first use, so a test can change the layout or the facade's fields before the
  // constructor and the first calls see them.
  QzRdpProvider& Provider() {
    if (!provider_) {
      provider_ = std::make_unique<QzRdpProvider>(facade_, platform_);
      // The shared state outlives providers: start every test from the primary screen.
      provider_->SetViewport(-1, -1, -1, -1);
      provider_->StartPlayImage(0);
      // Forgets what the set-up recorded, so exact comparisons see only the test's own calls.
      facade_.calls.clear();
    }
    return *provider_;
  }

  // Waits (in real time, briefly) until the connection recorded `count` frames.
  bool WaitForSent(size_t count) {
    // Gives up after 2000 sleeps of a millisecond, at least two seconds; the count is then read
    // once more for the result.
    for (int i = 0; i < 2000 && facade_.client.SentCount() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return facade_.client.SentCount() >= count;
  }
  // Lets the lock-key timer run one period and come back to its sleep.
  void TickLockKeyTimer() {
    // Needs a running timer: without one no sleeper appears and this loop does not end.
    while (clock_.Sleepers() == 0)
      std::this_thread::yield();
    // A sleeper still counted right after the advance may be the timer not yet woken: wait for
    // its next sleep, which it begins only after the period's work.
    const uint64_t sleeps = clock_.SleepsBegun();
    // The sleep count has to be read before this call. Read afterwards, it could already include
    // the timer's next sleep, and the loop below would wait for one more that does not come.
    clock_.Advance(std::chrono::milliseconds(QzRdpProvider::kLockKeyPeriodMs));
    while (clock_.SleepsBegun() == sleeps)
      std::this_thread::yield();
  }

  FakeFacade facade_;
  std::shared_ptr<vp::FixedMonitorLayout> layout_ =
      std::make_shared<vp::FixedMonitorLayout>(std::vector<vp::ScreenRect>{{0, 0, 1920, 1080}});
  std::shared_ptr<RecordingInjector> injector_ = std::make_shared<RecordingInjector>();
  std::shared_ptr<ScriptedLockKeys> lock_keys_ = std::make_shared<ScriptedLockKeys>();
  vp::ManualClock clock_;
  QzRdpPlatform platform_;
  // Declared last and so destroyed first: the provider works on the facade and the clock above by
  // reference and pointer.
  std::unique_ptr<QzRdpProvider> provider_;
};

// Type 17 with code and value both 0 is the receiver's question for the lock-key states.
const Bytes kLockKeyRequest = KeyRecord(17, 0, 0);

// One frame per lock key: two fixed bytes, the key's index, then 1 for on or 0 for off.
Bytes LockKeyFrame(uint8_t key, uint8_t state) {
  return {0xF4, 0x11, key, state};
}

TEST(QzRdpMapToVirtualDesktopTest, MapsInSixtyFourBitsAndRejectsAnEmptyReference) {
  // Each expected value is (T.x - R.x) * 65536 / R.width plus x * T.width / R.width, divided
  // separately. In the second case y is 540 * 65536 / 1080 = 32768 plus 65535 * 540 / 1080 =
  // 32767, so 65535. In the third, 37449 + 28086 gives 65535, both terms rounded down.
  struct Case {
    vp::ScreenRect reference, target;
    int x, y;
    bool ok;
    int mapped_x, mapped_y;
  } cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 32768, 100, true, 32768, 100},
      {{0, 0, 1920, 1080}, {960, 540, 960, 540}, 0, 65535, true, 32768, 65535},
      // (T.x - R.x) * 65536 and x * T.width both leave 32 bits here.
      {{0, 0, 70000, 70000}, {40000, 40000, 30000, 30000}, 65535, 65535, true, 65535, 65535},
      // Each division truncates toward zero.
      {{10, 0, 3, 3}, {0, 0, 3, 3}, 1, 1, true, -218453 + 1, 1},
      {{0, 0, 0, 1080}, {0, 0, 10, 10}, 1, 1, false, 0, 0},
      {{0, 0, 1920, 0}, {0, 0, 10, 10}, 1, 1, false, 0, 0},
      {{0, 0, -5, 1080}, {0, 0, 10, 10}, 1, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(QzRdpMapToVirtualDesktop(c.reference, c.target, c.x, c.y, &x, &y), c.ok);
    // For a rejected reference only the return value is checked; the outputs are left open.
    if (c.ok) {
      EXPECT_EQ(x, c.mapped_x);
      EXPECT_EQ(y, c.mapped_y);
    }
  }
}

TEST_F(QzRdpProviderTest, AbsoluteMoveOverAnEmptyPrimaryScreenIsDropped) {
  // Set before the first Provider() call, so the provider meets the empty screen from its
  // construction on. A reference of width 0 cannot be mapped, so the move has to vanish without an
  // event.
  layout_->Set({{0, 0, 0, 0}});
  Provider().SetViewport(10, 10, 100, 100);
  Provider().OnAbsoluteMouse(32768, 32768);
  EXPECT_TRUE(injector_->mice.empty());
}

TEST_F(QzRdpProviderTest, TextCountIsBoundedByTheUnitsReceived) {
  // typed is the smaller of the claimed count and the units carried: 100 against 3 gives 3, 2
  // against 6 gives 2.
  struct Case {
    std::u16string text;
    uint16_t count;
    size_t typed;
  } cases[] = {{u"abc", 100, 3}, {u"abcdef", 2, 2}, {u"", 65535, 0}, {u"xy", 0, 0}};
  for (const Case& c : cases) {
    injector_->keys.clear();
    Provider().OnStringInput(StringRecord(c.text, c.count));
    ASSERT_EQ(injector_->keys.size(), 2 * c.typed) << c.count;
    for (size_t i = 0; i < c.typed; ++i) {
      // Events 2i and 2i + 1 are the press and release of unit i. The UTF-16 unit travels in
      // scan_code, and kKeyUnicode marks it as text.
      EXPECT_EQ(injector_->keys[2 * i].scan_code, c.text[i]);
      EXPECT_EQ(injector_->keys[2 * i].flags, vp::kKeyUnicode);
      EXPECT_EQ(injector_->keys[2 * i + 1].flags, vp::kKeyUnicode | vp::kKeyUp);
    }
  }
  // An odd trailing byte is no unit; a record shorter than its header is no record.
  Bytes odd = StringRecord(u"ab", 3);
  // The text is now five bytes and the count claims 3, but only two whole units are there, hence
  // four events.
  odd.push_back('c');
  injector_->keys.clear();
  Provider().OnStringInput(odd);
  EXPECT_EQ(injector_->keys.size(), 4u);
  facade_.calls.clear();
  injector_->keys.clear();
  Provider().OnStringInput(Bytes(15, 0));
  EXPECT_TRUE(injector_->keys.empty());
  // The length check comes before the facade's body, so even that must not have run.
  EXPECT_TRUE(facade_.calls.empty());
}

TEST_F(QzRdpProviderTest, FacadeBodyRunsBeforeEachInputCallback) {
  Provider().OnKeyboardCommand(KeyRecord(1, 30, 1));
  Provider().OnMouseCommand(Bytes{0x08, 0, 0, 0});
  Provider().OnTouchEvent(1, 2, 3, 4);
  Provider().OnStringInput(StringRecord(u"a", 1));
  EXPECT_THAT(facade_.calls,
              ElementsAre("OnKeyboardCommand", "OnMouseCommand", "OnTouchEvent", "OnStringInput"));
  // Short payloads are dropped before anything runs.
  facade_.calls.clear();
  // The value field ends at offset 15, so fifteen bytes cut off its last byte; the mouse payload
  // below is one byte shorter than the four accepted above.
  Provider().OnKeyboardCommand(Bytes(15, 0));
  Provider().OnMouseCommand(Bytes(3, 0x08));
  EXPECT_TRUE(facade_.calls.empty());
}

// Has no level check of its own, so text holds whatever the Logger base lets through. Lines longer
// than 511 characters are cut.
class CapturingLogger : public Logger {
 public:
  void WriteLine(std::FILE*, int, const char* format, va_list args) override {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    text += line;
    text += '\n';
  }
  std::string text;
};

TEST_F(QzRdpProviderTest, RemotelyTypedInputStaysOutOfTheLogBelowDebug) {
  // Builds the provider before the logger is attached, so its set-up cannot add lines to the
  // captured text.
  Provider();
  CapturingLogger logger;
  facade_.logger = &logger;
  auto type_secret = [&] {
    Provider().OnKeyboardCommand(KeyRecord(1, 31, 1));  // KEY_S
    Provider().OnKeyboardCommand(KeyRecord(1, 31, 0));
    Provider().OnStringInput(StringRecord(u"hunter2", 7));
  };
  logger.Open(nullptr, LOG_INFO, false);
  type_secret();
  EXPECT_EQ(logger.text, "");

  logger.Open(nullptr, LOG_DEBUG, false);
  type_secret();
  EXPECT_THAT(logger.text, ::testing::HasSubstr("OnKeyboardCommand 1 31 1"));
  // Debug level may show key codes, but string input must not appear as text even there.
  EXPECT_THAT(logger.text, ::testing::Not(::testing::HasSubstr("hunter2")));
  // The logger is a local that dies before TearDown runs, and TearDown still calls into the
  // provider; the pointer would dangle.
  facade_.logger = nullptr;
}

TEST_F(QzRdpProviderTest, LockKeyRequestAnsweredOnlyWhenLoggedInOnASupportingReceiver) {
  lock_keys_->on[1] = true;
  facade_.client.supports_lock_key_leds = false;
  Provider().Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  Provider().OnKeyboardCommand(kLockKeyRequest);
  EXPECT_EQ(facade_.client.SentCount(), 0u);

  facade_.client.supports_lock_key_leds = true;
  // Answered under the same login as before: LED support is looked up when the request comes, not
  // remembered from the login.
  Provider().OnKeyboardCommand(kLockKeyRequest);
  EXPECT_THAT(facade_.client.TakeSent(),
              ElementsAre(LockKeyFrame(0, 0), LockKeyFrame(1, 1), LockKeyFrame(2, 0)));

  // Not the request: a LED record with any field set is passed on as a key record (and ignored).
  Provider().OnKeyboardCommand(KeyRecord(17, 1, 0));
  EXPECT_EQ(facade_.client.SentCount(), 0u);
  EXPECT_TRUE(injector_->keys.empty());

  Provider().Logout();
  Provider().OnKeyboardCommand(kLockKeyRequest);
  EXPECT_EQ(facade_.client.SentCount(), 0u);

  // A failed login must leave the provider logged out, although the receiver supports the LEDs.
  facade_.login_result = -5;
  Provider().Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  Provider().OnKeyboardCommand(kLockKeyRequest);
  EXPECT_EQ(facade_.client.SentCount(), 0u);
}

TEST_F(QzRdpProviderTest, FullScreenStartSendsStatesAndTimerReportsChanges) {
  Provider().Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  lock_keys_->on[0] = true;
  // The start sends all three states at once, giving the receiver a baseline; from then on the
  // timer sends only differences.
  Provider().StartPlayImage(0x80);
  EXPECT_THAT(facade_.client.TakeSent(),
              ElementsAre(LockKeyFrame(0, 1), LockKeyFrame(1, 0), LockKeyFrame(2, 0)));
  ASSERT_TRUE(Provider().IsLockKeyTimerRunning());

  TickLockKeyTimer();
  EXPECT_EQ(facade_.client.SentCount(), 0u);  // nothing changed

  // Both changes fall into one period, so one tick reports them, in key order and not in the order
  // they were made. Key 2 did not change and stays silent.
  lock_keys_->on[1] = true;
  lock_keys_->on[0] = false;
  TickLockKeyTimer();
  ASSERT_TRUE(WaitForSent(2));
  EXPECT_THAT(facade_.client.TakeSent(), ElementsAre(LockKeyFrame(0, 0), LockKeyFrame(1, 1)));

  // Has to come before the pause: the test thread is busy inside that call and cannot advance the
  // clock itself.
  clock_.SetAutoAdvance(true);
  Provider().PausePlayImage();
  EXPECT_FALSE(Provider().IsLockKeyTimerRunning());
  EXPECT_EQ(facade_.calls.back(), "PausePlayImage");
}

TEST_F(QzRdpProviderTest, NoLockKeyTimerForSplitPositionsFailedStartsOrReceiversWithoutLeds) {
  Provider().Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  // Each of the three starts fails one condition and meets the others: first the position, then
  // the facade's result, then the receiver's LED support.
  Provider().StartPlayImage(2);
  EXPECT_FALSE(Provider().IsLockKeyTimerRunning());
  facade_.start_result = -1;
  Provider().StartPlayImage(0x80);
  EXPECT_FALSE(Provider().IsLockKeyTimerRunning());
  facade_.start_result = 0;
  facade_.client.supports_lock_key_leds = false;
  Provider().StartPlayImage(0x80);
  EXPECT_FALSE(Provider().IsLockKeyTimerRunning());
  // The opening states are held back as well, not just the timer's reports.
  EXPECT_EQ(facade_.client.SentCount(), 0u);
}

TEST_F(QzRdpProviderTest, StopEndsTheTimerAndGivesTheTextKeysBack) {
  Provider().Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  Provider().StartPlayImage(0x81);
  ASSERT_TRUE(Provider().IsLockKeyTimerRunning());
  clock_.SetAutoAdvance(true);
  Provider().StopPlayImage();
  EXPECT_FALSE(Provider().IsLockKeyTimerRunning());
  EXPECT_EQ(facade_.calls.back(), "StopPlayImage");
  // Counts from the start of the test, so neither the set-up nor the start may release the text
  // keys.
  EXPECT_EQ(injector_->releases, 1);
}

TEST_F(QzRdpProviderTest, DestroyedProviderNoLongerReceivesLockKeyRecords) {
  // Outlives the inner block, so its connection can still be inspected once the provider using it
  // is gone.
  FakeFacade other_facade;
  {
    QzRdpProvider other(other_facade, platform_);
    other.Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  }
  // The other provider's connection went with it: a request here must not reach it.
  Provider().OnKeyboardCommand(kLockKeyRequest);
  EXPECT_EQ(other_facade.client.SentCount(), 0u);
  // Not answered here either, since the fixture's own provider has not logged in.
  EXPECT_EQ(facade_.client.SentCount(), 0u);
}

TEST_F(QzRdpProviderTest, ViewportResentOnlyWhileProjectingAndRecent) {
  facade_.state = 1;
  Provider().OnAbsoluteMouse(32768, 32768);
  // Drops the move itself, so that only the resent one is counted.
  injector_->mice.clear();
  Provider().SetViewport(0, 0, 960, 540);
  ASSERT_EQ(injector_->mice.size(), 1u);
  // The remembered position is mapped again into the new viewport: 32768 * 960 / 1920 = 16384.
  EXPECT_EQ(injector_->mice[0].dx, 16384);
  clock_.Advance(std::chrono::milliseconds(QzRdpProvider::kViewportResendMs));
  Provider().SetViewport(0, 0, 1920, 1080);
  // At exactly kViewportResendMs the last move is already too old, so the count stays at one.
  EXPECT_EQ(injector_->mice.size(), 1u);
  facade_.state = 2;
  Provider().OnAbsoluteMouse(0, 0);
  Provider().SetViewport(0, 0, 960, 540);
  // The second event is the new move. The viewport change adds none in state 2, though the move is
  // recent.
  EXPECT_EQ(injector_->mice.size(), 2u);
}

TEST_F(QzRdpProviderTest, TouchPluginUsedFromWindows8On) {
  using TakeCalls = void(char*, size_t);
  // The loader maps a library once per process, so the test and the provider share one call
  // record. Holding it open here also keeps that record alive after the provider is destroyed.
  vp::SharedLibrary fake(FAKE_TOUCH_LIBRARY);
  ASSERT_TRUE(fake.IsLoaded());
  auto* take_calls = fake.Symbol<TakeCalls>("FakeTouchTakeCalls");
  ASSERT_NE(take_calls, nullptr);
  char calls[512];
  // Read only to empty the record before the calls under test.
  take_calls(calls, sizeof calls);

  {  // Windows 7: the plug-in stays unloaded and the sidebar does nothing.
    Provider().OnSidebar(1);
    Provider().OnTouchEvent(1, 2, 3, 4);
    EXPECT_FALSE(Provider().IsTouchInjectionLoaded());
    EXPECT_EQ(facade_.sidebar, 0);
    EXPECT_EQ(facade_.pointer_type, 20);
  }

  vp::WindowsVersionFields windows8 = vp::Windows7Fields();
  // Windows 7 is version 6.1 and Windows 8 is 6.2, so the minor number is enough.
  windows8.minor = 2;
  vp::FixedWindowsVersion version(windows8);
  // Stays in force to the end of the test, so both providers below are built under Windows 8.
  vp::ScopedWindowsVersionProvider scoped(version);
  FakeFacade touch_facade;
  touch_facade.capture_screen = 2;
  {
    QzRdpProvider touch(touch_facade, platform_);
    EXPECT_TRUE(touch.IsTouchInjectionLoaded());
    // The constructor alone sets the sidebar and the pointer type, before any play call.
    EXPECT_EQ(touch_facade.sidebar, 1);
    EXPECT_EQ(touch_facade.pointer_type, 30);
    touch.StartPlayImage(2);
    touch.OnTouchEvent(3, 1000, 2000, 0x81);
    touch.OnSidebar(1);
    touch.PausePlayImage();
    touch.StopPlayImage();
  }
  take_calls(calls, sizeof calls);
  // The pause and the stop together give a single Stop line, so the plug-in is not stopped twice.
  EXPECT_STREQ(calls, "Start 2\nFinger 3 1000 2000 0x81\nSlideBar 1\nStop\n");

  QzRdpPlatform missing = platform_;
  missing.touch_library = "/nonexistent/libQZTouchInjection.so";
  FakeFacade plain_facade;
  QzRdpProvider plain(plain_facade, missing);
  EXPECT_FALSE(plain.IsTouchInjectionLoaded());
  // The sidebar follows the Windows version even without the plug-in, while the pointer type
  // changes only once the plug-in has loaded.
  EXPECT_EQ(plain_facade.sidebar, 1);
  EXPECT_EQ(plain_facade.pointer_type, 20);
}

}  // namespace
