// Remote input end to end: the provider, as the SDK facade, logs in to the test receiver, which
// sends keyboard, mouse and text events over the control connection; the facade's adaptor hands
// them to the provider, which turns them into what a window on the Xvfb display receives.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpProvider.h"
#include "platform/input/x11_input_injector.h"
#include "platform/input/xrandr_monitor_layout.h"
#include "tests/input/fake_facade.h"
#include "tests/support/xvfb.h"
#include "tools/test-receiver/test_receiver.h"

// Last: Xlib's macros (Status, Bool) clash with the SDK headers.
#include "tests/input/input_window.h"
#include "tests/support/required_tool.h"

namespace {

namespace vp = velmora::platform;
using velmora::testing::CodePointOfKeysym;
using velmora::testing::InputWindow;
using velmora::testing::ReceivedEvent;
using Bytes = std::vector<uint8_t>;

class QzRdpReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (velmora::testing::SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    window_ = std::make_unique<InputWindow>();
    ASSERT_TRUE(window_->IsOpen());
    QzRdpPlatform platform;
    platform.monitors = vp::XRandRMonitorLayout::Open();
    ASSERT_TRUE(platform.monitors);
    platform.injector = vp::X11InputInjector::Open(*platform.monitors);
    ASSERT_TRUE(platform.injector);
    platform.clock = &vp::RealClock::Instance();
    provider_ = std::make_unique<QzRdpProvider>(std::move(platform));
    provider_->SetViewport(-1, -1, -1, -1);
    ASSERT_EQ(receiver_.Start(), 0);
    provider_->SetControlPorts({receiver_.control_port()});
    ASSERT_EQ(provider_->Login(receiver_.address(), "presenter", receiver_.config().login_code), 0)
        << provider_->GetErrorText();
  }
  void TearDown() override { provider_.reset(); }

  // The events the window got once `count` of them arrived (or a short while passed).
  std::vector<ReceivedEvent> WaitForEvents(size_t count) {
    std::vector<ReceivedEvent> events;
    for (int i = 0; i < 300 && events.size() < count; ++i) {
      const std::vector<ReceivedEvent> more = window_->Take();
      events.insert(events.end(), more.begin(), more.end());
      if (events.size() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return events;
  }

  std::unique_ptr<InputWindow> window_;
  velmora::test_receiver::TestReceiver receiver_;
  std::unique_ptr<QzRdpProvider> provider_;
};

TEST_F(QzRdpReceiverTest, ReceiverKeysAndTextReachTheWindow) {
  Bytes press = KeyRecord(1, 103, 1);  // up arrow
  Bytes release = KeyRecord(1, 103, 0);
  ASSERT_TRUE(receiver_.SendEvent(0xF1, press));
  ASSERT_TRUE(receiver_.SendEvent(0xF1, release));
  std::vector<ReceivedEvent> keys = WaitForEvents(2);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, KeyPress);
  EXPECT_EQ(keys[0].detail, 111u);
  EXPECT_EQ(keys[1].type, KeyRelease);

  // On the wire the header's two values are big-endian; the text is UTF-16LE.
  const std::u16string text = u"Zoë 𝄞";
  Bytes record(16, 0);
  record[1] = static_cast<uint8_t>(text.size());
  record[3] = static_cast<uint8_t>(text.size() * 2);
  for (char16_t unit : text) {
    record.push_back(static_cast<uint8_t>(unit));
    record.push_back(static_cast<uint8_t>(unit >> 8));
  }
  ASSERT_TRUE(receiver_.SendEvent(0xF5, record));
  std::u32string typed;
  for (const ReceivedEvent& event : WaitForEvents(10)) {
    if (event.type == KeyPress)
      typed += CodePointOfKeysym(event.keysym);
  }
  EXPECT_EQ(typed, U"Zoë 𝄞");
}

TEST_F(QzRdpReceiverTest, ReceiverMouseMovesThePointerAndClicks) {
  window_->WarpPointer(300, 300);
  ASSERT_TRUE(receiver_.SendEvent(0xF2, Bytes{0x09, 20, 10, 0, 0, 0, 0}));
  ASSERT_TRUE(receiver_.SendEvent(0xF2, Bytes{0x08, 0, 0, 0, 0, 0, 0}));
  const std::vector<ReceivedEvent> events = WaitForEvents(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, ButtonPress);
  EXPECT_EQ(events[0].detail, 1u);
  EXPECT_EQ(events[1].type, ButtonRelease);
  int x = 0, y = 0;
  window_->PointerPosition(&x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 290);
}

TEST_F(QzRdpReceiverTest, ReceiverAbsolutePointerHalvesPlaceThePointer) {
  window_->WarpPointer(10, 10);
  // Two halves of one position (type 3, codes 0 and 1, 0..65535 over the primary screen).
  ASSERT_TRUE(receiver_.SendEvent(0xF1, KeyRecord(3, 0, 32768)));
  ASSERT_TRUE(receiver_.SendEvent(0xF1, KeyRecord(3, 1, 32768)));
  int x = 0, y = 0;
  for (int i = 0; i < 300 && (x < 10 || x == 10); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window_->PointerPosition(&x, &y);
  }
  int width = 0, height = 0;
  {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
  }
  EXPECT_NEAR(x, width / 2, 1);
  EXPECT_NEAR(y, height / 2, 1);
}

}  // namespace
