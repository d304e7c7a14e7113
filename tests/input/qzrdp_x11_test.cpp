// The remote-input provider on a real X server (Xvfb, 1920 x 1080): keys, mouse packets, absolute
// moves and text arrive as the events a window receives; the lock-key states come from XKB.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "platform/input/fixed_monitor_layout.h"
#include "platform/input/x11_input_injector.h"
#include "platform/input/xkb_lock_keys.h"
#include "platform/input/xrandr_monitor_layout.h"
#include "tests/input/fake_facade.h"
#include "tests/support/xvfb.h"

// Last: Xlib's macros (Status, Bool) clash with the SDK headers.
#include "tests/input/input_window.h"
#include "tests/support/required_tool.h"

namespace {

namespace vp = velmora::platform;
using velmora::testing::CodePointOfKeysym;
using velmora::testing::InputWindow;
using velmora::testing::ReceivedEvent;
using Bytes = std::vector<uint8_t>;

// Input goes in through the provider's entry points and comes back out as what a real X window
// received or where the server's pointer stands. UseLayout wires the provider to a monitor layout,
// the X11 injector, XKB lock keys and a manual clock; Start then begins an image stream, which
// settles the monitor that absolute moves cover. The helpers below feed one packet, move or text
// and read the result at once, so events of one step do not mix with the next. Time that depends
// on the clock passes only when a test advances it or turns on auto-advance.
class QzRdpX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (velmora::testing::SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    window_ = std::make_unique<InputWindow>();
    ASSERT_TRUE(window_->IsOpen());
    UseLayout(vp::XRandRMonitorLayout::Open());
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there may be no provider yet.
    if (provider_) {
      clock_.SetAutoAdvance(true);
      provider_->SetViewport(-1, -1, -1, -1);
      provider_->StopPlayImage();
      provider_->Logout();
    }
    provider_.reset();
  }

  void UseLayout(std::shared_ptr<vp::MonitorLayout> layout) {
    // The old provider goes before its successor is built, so two never share the facade and the
    // clock.
    provider_.reset();
    QzRdpPlatform platform;
    platform.monitors = std::move(layout);
    ASSERT_TRUE(platform.monitors);
    platform.injector = vp::X11InputInjector::Open(*platform.monitors);
    ASSERT_TRUE(platform.injector);
    platform.lock_keys = vp::XkbLockKeys::Open();
    ASSERT_TRUE(platform.lock_keys);
    // The provider gets a plain pointer, so the fixture keeps ownership and the clock must outlive
    // it.
    platform.clock = &clock_;
    provider_ = std::make_unique<QzRdpProvider>(facade_, std::move(platform));
    Start(0);
  }
  // Starts the image stream with that capture screen, which picks the monitor of absolute moves.
  void Start(int capture_screen, int position = 0) {
    facade_.capture_screen = capture_screen;
    // Four times -1 clears the viewport, so one set by an earlier step cannot narrow the moves of
    // the new stream.
    provider_->SetViewport(-1, -1, -1, -1);
    provider_->StartPlayImage(position);
  }

  // The result holds button events but no motion: a packet that only moves the pointer gives an
  // empty list, and Pointer() shows the move.
  std::vector<ReceivedEvent> Mouse(Bytes packet) {
    provider_->OnMouseCommand(packet);
    return window_->Take();
  }
  std::pair<int, int> Pointer() {
    int x = 0, y = 0;
    window_->PointerPosition(&x, &y);
    return {x, y};
  }
  std::pair<int, int> Absolute(int x, int y) {
    provider_->OnAbsoluteMouse(x, y);
    return Pointer();
  }
  std::u32string Typed(const std::u16string& text) {
    // The count is in UTF-16 units, so a character outside the basic plane counts as two.
    provider_->OnStringInput(StringRecord(text, static_cast<uint16_t>(text.size())));
    std::u32string typed;
    for (const ReceivedEvent& event : window_->Take()) {
      if (event.type == KeyPress)
        typed += CodePointOfKeysym(event.keysym);
    }
    return typed;
  }

  // Members are destroyed in reverse order, so the provider goes before the window, clock and
  // facade declared above it.
  FakeFacade facade_;
  vp::ManualClock clock_;
  std::unique_ptr<InputWindow> window_;
  std::unique_ptr<QzRdpProvider> provider_;
};

MATCHER_P2(IsEvent, type, detail, "") {
  return arg.type == type && arg.detail == static_cast<unsigned>(detail);
}

TEST_F(QzRdpX11Test, KeyCodesBecomeTheirXKeys) {
  // Most keycodes are the code plus 8, as 30 gives 38. The rest need a mapping of their own, as
  // 101 gives 192. Different codes may reach one key: 103 and 0xE048 both give 111.
  struct Case {
    uint16_t code;
    int keycode;  // 0: no key on this desktop
  } cases[] = {
      {1, 9},        {30, 38},      {57, 65},      {88, 96},  // scan codes = key codes
      {89, 97},      {92, 100},     {93, 101},     {94, 102},    {124, 132},  // Japanese keys
      {96, 104},     {97, 105},     {98, 106},     {99, 107},    {100, 108},  // extended
      {102, 110},    {103, 111},    {105, 113},    {108, 116},   {111, 119},   {125, 133},
      {127, 135},    {113, 121},    {114, 122},    {115, 123},   {119, 127},  // virtual keys
      {136, 225},    {155, 163},    {156, 164},    {158, 166},   {159, 167},   {163, 171},
      {164, 172},    {165, 173},    {166, 174},    {171, 234},   {172, 180},   {173, 181},
      {101, 192},  // code 101 is scan code 0x65: F14
      {0, 0},        {90, 0},       {128, 0},      {140, 0},     {174, 0},     {255, 0},
      {0xE048, 111}, {0xE01C, 104}, {0xF0AF, 123}, {0xF041, 38}, {0xF070, 67},  // 174 and up
      {0xE0FF, 0},   {0xF0FF, 0},   {0xFFFF, 0},
  };
  for (const Case& c : cases) {
    provider_->OnKeyboardCommand(KeyRecord(1, c.code, 1));
    provider_->OnKeyboardCommand(KeyRecord(1, c.code, 0));
    // Taking the events empties the window's queue, so a stray event is blamed on the code that
    // caused it.
    const std::vector<ReceivedEvent> events = window_->Take();
    if (c.keycode == 0)
      EXPECT_TRUE(events.empty()) << "code " << c.code;
    else
      EXPECT_THAT(events, ::testing::ElementsAre(IsEvent(KeyPress, c.keycode),
                                                 IsEvent(KeyRelease, c.keycode)))
          << "code " << c.code;
  }
}

TEST_F(QzRdpX11Test, RepeatIsAPressAndOtherRecordTypesTypeNothing) {
  provider_->OnKeyboardCommand(KeyRecord(1, 30, 1));
  provider_->OnKeyboardCommand(KeyRecord(1, 30, 2));
  provider_->OnKeyboardCommand(KeyRecord(1, 30, 0));
  const std::vector<ReceivedEvent> events = window_->Take();
  // Only the first and last events are fixed; how the repeat shows up between them is left open.
  ASSERT_GE(events.size(), 2u);
  EXPECT_THAT(events.front(), IsEvent(KeyPress, 38));
  EXPECT_THAT(events.back(), IsEvent(KeyRelease, 38));
  for (uint16_t type : {0, 2, 3, 4, 17}) {
    provider_->OnKeyboardCommand(KeyRecord(type, 30, 1));
    provider_->OnKeyboardCommand(KeyRecord(type, 30, 0));
  }
  EXPECT_TRUE(window_->Take().empty());
}

TEST_F(QzRdpX11Test, MousePacketsMoveAndClick) {
  using ::testing::ElementsAre;
  // Packets carry relative moves, so the pointer needs a known start.
  window_->WarpPointer(500, 500);
  EXPECT_TRUE(Mouse({0x08, 0, 0, 0}).empty());
  EXPECT_THAT(Mouse({0x09, 5, 3, 0}), ElementsAre(IsEvent(ButtonPress, 1)));
  // A positive second byte moves right and a positive third moves up, while X counts y downward:
  // 500 + 5 and 500 - 3.
  EXPECT_EQ(Pointer(), std::make_pair(505, 497));
  EXPECT_THAT(Mouse({0x08, 0, 0, 0}), ElementsAre(IsEvent(ButtonRelease, 1)));

  // Bit 3 clear: ignored, and the buttons are not remembered.
  EXPECT_TRUE(Mouse({0x01, 10, 10, 1}).empty());
  EXPECT_EQ(Pointer(), std::make_pair(505, 497));
  // The moves are signed bytes: 0xFB is -5 and 0xFE is -2, so 505, 497 becomes 500, 499. The press
  // arrives only because the ignored packet left button 1 recorded as up.
  EXPECT_THAT(Mouse({0x09, 0xFB, 0xFE, 0}), ElementsAre(IsEvent(ButtonPress, 1)));
  EXPECT_EQ(Pointer(), std::make_pair(500, 499));
  EXPECT_THAT(Mouse({0x08, 0, 0, 0}), ElementsAre(IsEvent(ButtonRelease, 1)));

  EXPECT_THAT(Mouse({0x0A, 0, 0, 0}), ElementsAre(IsEvent(ButtonPress, 3)));
  // Each packet states all buttons, and events come from the difference with the last one: going
  // from 0x0A to 0x0C releases button 3 before it presses button 2.
  EXPECT_THAT(Mouse({0x0C, 0, 0, 0}),
              ElementsAre(IsEvent(ButtonRelease, 3), IsEvent(ButtonPress, 2)));
  EXPECT_THAT(Mouse({0x08, 0, 0, 0}), ElementsAre(IsEvent(ButtonRelease, 2)));
}

TEST_F(QzRdpX11Test, WheelByteScrollsInNotches) {
  // The low four bits are a signed count: 7 is seven notches toward the user, 15 is -1 and 8 is
  // -8. 0xFF gives one notch, so the high bits do not add to it.
  struct Case {
    uint8_t wheel;
    unsigned button;  // 4 away from the user, 5 toward
    int notches;
  } cases[] = {{1, 5, 1}, {7, 5, 7}, {15, 4, 1}, {8, 4, 8}, {0xFF, 4, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    const std::vector<ReceivedEvent> events = Mouse({0x08, 0, 0, c.wheel});
    // X reports each notch as a press and a release, hence twice the count.
    ASSERT_EQ(events.size(), static_cast<size_t>(2 * c.notches)) << int(c.wheel);
    for (size_t i = 0; i < events.size(); ++i)
      EXPECT_THAT(events[i], IsEvent(i % 2 ? ButtonRelease : ButtonPress, c.button));
  }
}

TEST_F(QzRdpX11Test, AbsoluteMovesSpanThePrimaryScreenOrTheViewport) {
  // The range 0 to 65535 is scaled over the screen: 32768 * 1920 / 65536 is 960, and 65535 lands
  // on the last pixel, 1919, not past it.
  EXPECT_EQ(Absolute(32768, 32768), std::make_pair(960, 540));
  EXPECT_EQ(Absolute(0, 0), std::make_pair(0, 0));
  EXPECT_EQ(Absolute(65535, 65535), std::make_pair(1919, 1079));

  provider_->SetViewport(100, 200, 800, 600);
  // One pixel of rounding is allowed, since a viewport position is scaled within the viewport and
  // placed on the screen.
  auto near = [](std::pair<int, int> got, int x, int y) {
    return std::abs(got.first - x) <= 1 && std::abs(got.second - y) <= 1;
  };
  EXPECT_TRUE(near(Absolute(0, 0), 100, 200));
  EXPECT_TRUE(near(Absolute(32768, 32768), 500, 500));
  EXPECT_TRUE(near(Absolute(65535, 65535), 899, 799));
}

TEST_F(QzRdpX11Test, NewViewportMovesARecentPointerWhileProjecting) {
  facade_.state = 1;
  EXPECT_EQ(Absolute(32768, 32768), std::make_pair(960, 540));
  provider_->SetViewport(0, 0, 960, 540);
  // The pointer keeps its relative place: the middle of the screen becomes the middle of the new
  // viewport.
  EXPECT_EQ(Pointer(), std::make_pair(480, 270));
  // After 1600 ms the last move no longer counts as recent; otherwise the next viewport would pull
  // the pointer to 1440, 810.
  clock_.Advance(std::chrono::milliseconds(1600));
  provider_->SetViewport(960, 540, 960, 540);
  EXPECT_EQ(Pointer(), std::make_pair(480, 270));
}

TEST_F(QzRdpX11Test, AbsoluteMovesFollowTheCapturedMonitor) {
  // Device 0 is the left half, the primary monitor the right half.
  UseLayout(std::make_shared<vp::FixedMonitorLayout>(
      std::vector<vp::ScreenRect>{{0, 0, 960, 1080}, {960, 0, 960, 1080}}));
  EXPECT_EQ(Absolute(32768, 32768), std::make_pair(1440, 540));
  EXPECT_EQ(Absolute(0, 0), std::make_pair(960, 0));

  Start(1);  // display device 0
  EXPECT_EQ(Absolute(32768, 32768), std::make_pair(480, 540));
  EXPECT_EQ(Absolute(65535, 65535), std::make_pair(959, 1079));
  provider_->SetViewport(0, 540, 960, 540);
  // The viewport starts at y 540, so its middle is 540 + 270 = 810.
  EXPECT_EQ(Absolute(32768, 32768), std::make_pair(480, 810));

  Start(2);  // display device 1, the primary
  EXPECT_EQ(Absolute(32768, 32768), std::make_pair(1440, 540));

  Start(7);  // no such device: the primary screen
  // A quarter of the 960-pixel width is 240, added to the primary monitor's left edge at 960.
  EXPECT_EQ(Absolute(16384, 0), std::make_pair(1200, 0));
}

TEST_F(QzRdpX11Test, TextIsTypedWithAnyCharacter) {
  EXPECT_EQ(Typed(u"Grüße €\U0001D11E"), U"Grüße €\U0001D11E");
  EXPECT_EQ(Typed(u"\u65E5\u672C\U0001F600!"), U"\u65E5\u672C\U0001F600!");
  // Half a surrogate pair types nothing.
  EXPECT_EQ(Typed(u"a\xD800"
                  u"b\xDC00"
                  u"c"),
            U"abc");
}

TEST_F(QzRdpX11Test, FewTextKeysAreReusedLeastRecentlyUsedFirst) {
  auto layout = vp::XRandRMonitorLayout::Open();
  ASSERT_TRUE(layout);
  // The limit of two text keys forces a reuse at the third distinct character.
  auto injector = vp::X11InputInjector::Open(*layout, nullptr, 2);
  ASSERT_TRUE(injector);
  std::vector<unsigned> keycodes;
  std::u32string typed;
  for (char16_t c : std::u16string(u"xyxzx")) {
    injector->SendKeyboard({0, static_cast<uint16_t>(c), vp::kKeyUnicode});
    injector->SendKeyboard({0, static_cast<uint16_t>(c), vp::kKeyUnicode | vp::kKeyUp});
    // Events are read after each character, before a later one can take over its key.
    for (const ReceivedEvent& event : window_->Take()) {
      if (event.type == KeyPress) {
        keycodes.push_back(event.detail);
        typed += CodePointOfKeysym(event.keysym);
      }
    }
  }
  EXPECT_EQ(typed, U"xyxzx");
  ASSERT_EQ(keycodes.size(), 5u);
  EXPECT_EQ(keycodes[0], keycodes[2]);  // x kept its key
  EXPECT_EQ(keycodes[3], keycodes[1]);  // z took y's, the least recently used
  EXPECT_EQ(keycodes[4], keycodes[0]);
}

TEST_F(QzRdpX11Test, TextKeysAreGivenBackAtTheStop) {
  provider_->OnStringInput(StringRecord(u"\u00E9\u20AC", 2));
  std::vector<unsigned> keycodes;
  for (const ReceivedEvent& event : window_->Take()) {
    if (event.type == KeyPress)
      keycodes.push_back(event.detail);
  }
  ASSERT_EQ(keycodes.size(), 2u);
  // The keys must carry a symbol before the stop, or finding none afterwards would prove nothing.
  EXPECT_NE(window_->ServerKeysym(keycodes[0]), 0u);
  clock_.SetAutoAdvance(true);
  provider_->StopPlayImage();
  for (unsigned keycode : keycodes)
    EXPECT_EQ(window_->ServerKeysym(keycode), 0u) << keycode;
}

TEST_F(QzRdpX11Test, LockKeyStatesComeFromTheKeyboardIndicators) {
  auto press_caps_lock = [&] {
    provider_->OnKeyboardCommand(KeyRecord(1, 58, 1));
    provider_->OnKeyboardCommand(KeyRecord(1, 58, 0));
    window_->Take();
  };
  // The lock is switched on before the stream starts, so the state sent at the start has to be
  // read from the keyboard.
  press_caps_lock();
  provider_->Login(velmora::platform::MakeIpv4(127, 0, 0, 1), "user", "1234");
  Start(0, 0x80);
  const std::vector<Bytes> sent = facade_.client.TakeSent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], (Bytes{0xF4, 0x11, 1, 1}));

  press_caps_lock();
  // Advancing before the timer sleeps would move the time its wait starts from, and the period
  // would not end.
  while (clock_.Sleepers() == 0)  // the timer waits for its first period
    std::this_thread::yield();
  clock_.Advance(std::chrono::milliseconds(QzRdpProvider::kLockKeyPeriodMs));
  // The timer sends from its own thread, so this waits in real time, but a missing message ends in
  // a failed check instead of a hang.
  for (int i = 0; i < 2000 && facade_.client.SentCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_THAT(facade_.client.TakeSent(), ::testing::ElementsAre(Bytes{0xF4, 0x11, 1, 0}));
}

}  // namespace
