// The common dialog on a real X display: the reconnect notice's opacity and rounded shape, the
// receiver page kept above, message boxes without a taskbar entry, a dialog on a worker's
// thread, and typing and keys that come from the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/net/ipv4.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/x11_backend.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "skin/CQZin.h"
#include "tests/support/recording_url_launcher.h"
#include "tests/support/required_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_window_fixture.h"
#include "tests/support/xvfb.h"
#include "tests/ui/ui_test_support.h"

// Xlib last: its macros would otherwise rename things in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

using velmora::dialogs::CommonDlgServices;
using velmora::dialogs::CQZCommonDlg;
namespace common_dlg_id = velmora::dialogs::common_dlg_id;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace {

namespace vp = velmora::platform;

using velmora::testing::PumpInRealTimeUntil;

// Fixture for dialogs shown on a real X server. Input is injected through probe() with XTest and
// reaches the dialog only by way of the server and the program's own event loop, so tests wait
// with PumpInRealTimeUntil for the effect instead of reading state straight after a key or click.
class CommonDialogX11Test : public velmora::testing::SharedX11DisplayTest {
 protected:
  void SetUp() override {
    SharedX11DisplayTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // checked again here before going on.
    if (IsSkipped() || HasFatalFailure())
      return;
    services_.registry = &registry_;
    services_.secret_box = &box_;
    services_.wlan = std::make_shared<vp::ScriptedWlanBackend>();
    services_.local_app_data = (dir_.path() / "local").string();
    services_.start_folder = dir_.path().string();
    services_.url_launcher = &browser_;
    services_.locale = "C";
    services_.login_name = [] { return std::string("presenter"); };
  }
  // Opens the dialog without a modal loop and returns once the server shows it. The checks are
  // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failure the
  // caller still gets the dialog.
  std::unique_ptr<CQZCommonDlg> Open(int mode, vp::Hwnd owner = {}) {
    velmora::dialogs::CommonDlgSetup setup;
    setup.mode = mode;
    setup.look.program_folder = dir_.path().string();
    setup.look.font_name = "Tahoma";
    // The reconnect notice lies over `owner`.
    if (owner)
      setup.page = velmora::dialogs::ReconnectNoticeSetup{owner};
    auto dialog = std::make_unique<CQZCommonDlg>(services_, std::move(setup));
    EXPECT_TRUE(dialog->Open());
    // Mapping is asynchronous: Open() returning does not mean the window is on screen. IsViewable
    // also requires the window's ancestors to be mapped, so input sent afterwards has a visible
    // target.
    EXPECT_TRUE(PumpInRealTimeUntil([&] {
      XWindowAttributes attrs;
      return XGetWindowAttributes(probe(), x11().XWindowOf(dialog->hwnd()), &attrs) &&
             attrs.map_state == IsViewable;
    }));
    return dialog;
  }

  // Returns the window's _NET_WM_STATE entries by name, reading at most 16 of them. A window
  // without the property gives an empty list, so Has() is then false for any name.
  std::vector<std::string> NetStates(vp::Hwnd hwnd) {
    std::vector<std::string> names;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(probe(), x11().XWindowOf(hwnd),
                           XInternAtom(probe(), "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      // Xlib hands over format 32 data as an array of C longs, whatever their width. Atom is an
      // unsigned long, so the cast steps through the items correctly on 64-bit too.
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(probe(), atoms[i]);
        names.push_back(name);
        // The name was copied into the vector's string, so Xlib's buffer can be released here.
        XFree(name);
      }
      XFree(data);
    }
    return names;
  }
  static bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Presses and releases a key on the display, with Shift or Control held when asked.
  static void Press(Display* d, KeySym sym, KeySym modifier = NoSymbol) {
    // The modifier goes down before the key and comes up after it, because the server stamps each
    // key event with the modifiers held at that moment.
    if (modifier != NoSymbol)
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
    if (modifier != NoSymbol)
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, CurrentTime);
    // The fake events wait in this connection's output buffer until flushed. Without this the
    // caller could pump for an effect whose cause was never sent.
    XFlush(d);
  }
  // Types lower-case letters, digits and dots (their keysyms are their characters).
  void Type(const std::string& text) {
    // Only the physical key is pressed, without Shift, so an upper-case letter would arrive as
    // lower case. The cast through unsigned char keeps a negative char from turning into a huge
    // keysym.
    for (const char ch : text)
      Press(probe(), static_cast<KeySym>(static_cast<unsigned char>(ch)));
  }
  // The pointer must move first, since the server delivers the button to whatever lies under it.
  // Coordinates are those of the root window; screen -1 means the one the pointer is already on.
  void ClickAt(vp::Point screen) {
    XTestFakeMotionEvent(probe(), -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent(probe(), 1, True, CurrentTime);
    XTestFakeButtonEvent(probe(), 1, False, CurrentTime);
    XFlush(probe());
  }
  static vp::Point CentreOf(vp::Hwnd window) {
    const vp::Rect client = vp::GetClientRect(window);
    return vp::ClientToScreen(window, {client.Width() / 2, client.Height() / 2});
  }
  // A missing edit reads as "(none)", so a wrong control id shows up as a text mismatch in the
  // failure message and not as a crash.
  static std::string TextOf(vp::EditControl* edit) { return edit ? edit->text() : "(none)"; }

  // Stays the first member: registry_ and box_ build their paths from it during construction, and
  // reverse destruction lets the folder outlive them.
  velmora::testing::TempDir dir_;
  vp::FileRegistry registry_{(dir_.path() / "registry").string()};
  vp::SecretBox box_{(dir_.path() / "keys" / "k").string()};
  velmora::testing::RecordingUrlLauncher browser_;
  // Holds plain pointers to registry_, box_ and browser_, so it is declared after them and
  // destroyed before them.
  CommonDlgServices services_;
};

TEST_F(CommonDialogX11Test, NoticeIsRoundAndHalfTransparentPageStaysAboveMessagesLeaveTheTaskbar) {
  vp::testing::RecordingWindow main_window;
  ASSERT_TRUE(main_window.Create(vp::testing::TopLevel(vp::Rect::FromXywh(50, 40, 320, 86))));

  auto notice = Open(16, main_window.hwnd());
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(probe(), x11().XWindowOf(notice->hwnd()),
                               XInternAtom(probe(), "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  ASSERT_TRUE(data);
  // Opacity is a 32-bit fraction of 0xFFFFFFFF. Alpha 150 is 0x96, and repeating the byte gives
  // 0x96969696, or 150/255, about 59 percent. The mask matters because the top bit is set: a
  // 64-bit long may arrive sign-extended, as 0xFFFFFFFF96969696.
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFF, 150ul * 0x01010101ul);
  XFree(data);
  int rects = 0, ordering = 0;
  // A window without a bounding shape is reported as one rectangle covering it, so more than one
  // rectangle means that a shape was set.
  XRectangle* shape = XShapeGetRectangles(probe(), x11().XWindowOf(notice->hwnd()), ShapeBounding,
                                          &rects, &ordering);
  ASSERT_NE(shape, nullptr);
  // Finds the leftmost covered pixel of the top row. A square corner would have a rectangle
  // starting at x 0 there; a round one starts further in.
  int top_row_left = 1000;
  for (int i = 0; i < rects; ++i) {
    if (shape[i].y == 0)
      top_row_left = std::min<int>(top_row_left, shape[i].x);
  }
  XFree(shape);
  EXPECT_GT(rects, 1);
  EXPECT_GT(top_row_left, 0);  // the top corners are cut round

  auto page = Open(17);
  EXPECT_TRUE(Has(NetStates(page->hwnd()), "_NET_WM_STATE_ABOVE"));
  EXPECT_FALSE(Has(NetStates(page->hwnd()), "_NET_WM_STATE_SKIP_TASKBAR"));

  auto message = Open(10);
  EXPECT_TRUE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_ABOVE"));
  // Keeping it above later leaves it out of the taskbar.
  vp::SetKeepAbove(message->hwnd(), true);
  // Both states live in the same _NET_WM_STATE property, so adding one must keep the other. The
  // next check would fail if the property were simply replaced.
  EXPECT_TRUE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(CommonDialogX11Test, AnAccessPointChooserRunsOnAWorkersThreadAndClosesFromAnother) {
  // The Wi-Fi connection opens the chooser on its worker and runs its modal loop there.
  std::atomic<uintptr_t> shown{0};
  // Plain ints are enough: the worker writes them and this thread reads them only after join(),
  // which orders the two.
  int result = 0;
  int answer = 0;
  std::thread worker([&] {
    velmora::dialogs::CommonDlgSetup setup;
    setup.mode = common_dlg_mode::kAccessPoints;
    setup.look.program_folder = dir_.path().string();
    setup.page = velmora::dialogs::AccessPointListSetup{nullptr, {{"Room", "wlan0", 70, 1}}};
    CQZCommonDlg chooser(services_, std::move(setup));
    if (!chooser.Open())
      return;
    // Published after Open() succeeded, so the window exists, and before RunModal() blocks. The
    // chooser lives on the worker's stack, so the pointer holds only while the modal loop runs.
    shown = reinterpret_cast<uintptr_t>(&chooser);
    result = chooser.RunModal();
    answer = chooser.Outcome().answer;
  });
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return shown.load() != 0; }));
  auto* chooser = reinterpret_cast<CQZCommonDlg*>(shown.load());
  // The handle is copied while the chooser is alive. After the join the object is gone, and the
  // handle is what remains to ask IsWindow about.
  const vp::Hwnd hwnd = chooser->hwnd();
  EXPECT_TRUE(PumpInRealTimeUntil([&] {
    XWindowAttributes attrs;
    return XGetWindowAttributes(probe(), x11().XWindowOf(hwnd), &attrs) &&
           attrs.map_state == IsViewable;
  }));
  // The exit's way to end it: a close posted from this thread.
  EXPECT_TRUE(vp::PostMessage(hwnd, vp::WM_CLOSE, 0, 0));
  worker.join();
  EXPECT_EQ(result, vp::IDCANCEL);
  EXPECT_EQ(answer, 2);
  EXPECT_FALSE(vp::IsWindow(hwnd));
}

TEST_F(CommonDialogX11Test, KeysTypedOnTheDisplayEditTheLoginFieldsAsOnADesktop) {
  services_.login_name = [] { return std::string("presenter"); };
  auto login = Open(common_dlg_mode::kLogin);
  vp::EditControl* user = login->Edit(common_dlg_id::kUserNameEdit);
  vp::EditControl* code = login->Edit(common_dlg_id::kLoginCodeEdit);
  CQZIPController& address = login->IpControl();
  // Joins the four address fields with dots. An empty address reads as "...", so a partly typed
  // one never equals the expected text.
  auto parts = [&] {
    std::string text;
    for (int i = 0; i < 4; ++i)
      text += vp::GetWindowText(address.field(i)) + (i < 3 ? "." : "");
    return text;
  };
  // Without an address the dialog opens in it: typing goes there at once.
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return vp::GetFocus() == address.field(0); }));
  Type("127.0.0.1");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return parts() == "127.0.0.1"; })) << parts();
  // Tab selects the prefilled user name: typing replaces it.
  Press(probe(), XK_Tab);
  Type("bobby");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return TextOf(user) == "bobby"; })) << TextOf(user);
  // From "bobby" two Backspaces leave "bob", Home and Delete leave "ob", and the typed r makes
  // "rob".
  Press(probe(), XK_BackSpace);
  Press(probe(), XK_BackSpace);
  Press(probe(), XK_Home);
  Press(probe(), XK_Delete);
  Type("r");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return TextOf(user) == "rob"; })) << TextOf(user);
  // End and Left put the caret before the b, so x gives "roxb". Right passes the b, Shift+Left
  // selects it, and y replaces it: "roxy". A lost Shift would insert the y and leave "roxyb".
  Press(probe(), XK_End);
  Press(probe(), XK_Left);
  Type("x");
  Press(probe(), XK_Right);
  Press(probe(), XK_Left, XK_Shift_L);
  Type("y");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return TextOf(user) == "roxy"; })) << TextOf(user);
  // Control+A has to select the whole text and type nothing itself; otherwise "carol" would be
  // added to "roxy".
  Press(probe(), XK_a, XK_Control_L);
  Type("carol");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return TextOf(user) == "carol"; })) << TextOf(user);
  Press(probe(), XK_Tab);
  Type("1234");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return TextOf(code) == "1234"; })) << TextOf(code);
  // Shift+Tab goes back: with Shift held the display's Tab key is ISO_Left_Tab.
  Press(probe(), XK_Tab, XK_Shift_L);
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return vp::GetFocus() == user->hwnd(); }));
  Press(probe(), XK_Tab);
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return vp::GetFocus() == code->hwnd(); }));
  Press(probe(), XK_Return);
  // No modal loop runs here. The pump handles the Return key, and the dialog keeps its result for
  // Outcome() to be read afterwards.
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return login->modal_result().has_value(); }));
  EXPECT_EQ(login->modal_result(), vp::IDOK);
  const velmora::dialogs::CommonDlgOutcome typed = login->Outcome();
  EXPECT_EQ(vp::FormatIpv4(typed.server_ip), "127.0.0.1");
  EXPECT_EQ(typed.user_name, "carol");
  EXPECT_EQ(typed.login_code, "1234");
}

TEST_F(CommonDialogX11Test, TheKeyPlaceholderIsTypedOverAfterTab) {
  auto key = Open(common_dlg_mode::kNetworkSecurity);
  vp::EditControl* first = key->Edit(common_dlg_id::kKeyEdit);
  vp::EditControl* second = key->Edit(common_dlg_id::kKeyCheckEdit);
  // Ten zeros stand in both edits before any key is sent. Tab must select them, or the typed key
  // would be mixed with zeros.
  first->SetText("0000000000");
  second->SetText("0000000000");
  // This request is not flushed here; it goes out ahead of the Tab, with the flush in Press.
  XTestFakeMotionEvent(probe(), -1, CentreOf(key->hwnd()).x, CentreOf(key->hwnd()).y, CurrentTime);
  Press(probe(), XK_Tab);
  Type("roomkey9");
  Press(probe(), XK_Tab);
  Type("roomkey9");
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return TextOf(second) == "roomkey9"; })) << TextOf(second);
  // Waiting for the second edit is enough for both, since the keys are handled in the order they
  // were sent.
  EXPECT_EQ(TextOf(first), "roomkey9");
  Press(probe(), XK_Return);
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return key->modal_result().has_value(); }));
  EXPECT_EQ(key->Outcome().key, "roomkey9");
}

TEST_F(CommonDialogX11Test, EscapeClosesTheProfileManagerAfterItsFormClosed) {
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // manager opens.
  std::ofstream(dir_.path() / "jxs.ini") << "[JXS]\nSIZE=6\n";  // the manager's layout size
  auto manager = Open(common_dlg_mode::kProfileManager);
  const vp::Hwnd manager_hwnd = manager->hwnd();
  CQZin* add = manager->FindElementByName("PROFILE_ADD_BUTTON");
  ASSERT_NE(add, nullptr);
  // The presenter's hands: the form opens modally inside the click, so another connection
  // presses the keys, Escape for the form once it is there, then Escape for the manager.
  const std::string display = velmora::testing::SharedXvfbDisplay();
  // Progress of the helper thread: 0 waits for the form, 1 means the form was sent Escape, 2 means
  // the manager was sent Escape as well.
  std::atomic<int> stage{0};
  std::thread hands([&] {
    // The thread uses its own connection because the main thread is busy with probe() and its own
    // event loop.
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
      return;
    // Bounds the loop, so that join() returns even if the form never appears or never closes.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    vp::Hwnd form;
    while (std::chrono::steady_clock::now() < give_up && stage < 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const vp::Hwnd active = vp::GetActiveWindow();
      // The manager is active too, so another active window is taken to be the form it opened.
      if (stage == 0 && active && active != manager_hwnd) {
        form = active;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // shown and focused
        Press(d, XK_Escape);
        stage = 1;
      } else if (stage == 1 && !vp::IsWindow(form)) {
        // Leaves time for the manager to get the keyboard back after the form's window is gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Press(d, XK_Escape);
        stage = 2;
      }
    }
    XCloseDisplay(d);
  });
  // This only sends the click. The form opens inside the pump below, which does not return to its
  // condition until the form's own loop has ended.
  ClickAt(CentreOf(add->hwnd()));
  const bool closed = PumpInRealTimeUntil([&] { return manager->modal_result().has_value(); },
                                          std::chrono::seconds(10));
  // Joined before the ASSERT, because returning from the test with a joinable thread would
  // terminate the program.
  hands.join();
  // Stage 2 shows that another window did open and go away; the manager's result alone would not
  // tell.
  EXPECT_EQ(stage, 2);
  ASSERT_TRUE(closed);
  EXPECT_EQ(manager->modal_result(), vp::IDCANCEL);
}

}  // namespace
