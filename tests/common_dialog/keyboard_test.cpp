// The keyboard in the common dialog: addresses typed into the login and profile forms come out as
// typed however the address box got the focus, Tab passes what cannot be typed in, and Escape
// closes every mode wherever the focus is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/net/ipv4.h"
#include "platform/ui/messages.h"
#include "tests/common_dialog/common_dialog_fixture.h"

namespace common_dlg_id = velmora::dialogs::common_dlg_id;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace common_dialog_test {
namespace {

namespace mode = common_dlg_mode;
namespace id = common_dlg_id;

// Keyboard tests on the simulated display. The helpers inject input into ui_.backend() and pump at
// once, so focus and text can be checked on the next line without waiting.
class KeyboardTest : public CommonDialogTest {
 protected:
  void Type(const std::string& text) {
    ui_.backend().TypeText(text);
    ui_.Pump();
  }
  void Key(uint32_t vk) {
    ui_.backend().KeyDown(vk);
    ui_.backend().KeyUp(vk);
    ui_.Pump();
  }
  void ClickOn(vp::Hwnd control) {
    const vp::Rect client = vp::GetClientRect(control);
    ui_.backend().Click(vp::ClientToScreen(control, {client.Width() / 2, client.Height() / 2}));
    ui_.Pump();
  }
  // The dialog and every shown control in it that can hold the focus (skin pictures and
  // buttons never take it).
  static std::vector<vp::Hwnd> FocusPlaces(vp::Hwnd dialog) {
    // The dialog itself is place 0, so even a mode without focusable controls has one place to
    // test.
    std::vector<vp::Hwnd> out{dialog};
    vp::WindowSystem& ws = *vp::WindowSystem::Current();
    // Held in a std::function so that the lambda can call itself by name for nested children.
    std::function<void(vp::Hwnd)> walk = [&](vp::Hwnd parent) {
      for (vp::Hwnd child : ws.GetChildren(parent)) {
        // Skipping happens before the descent, so the children of a hidden window or a skin
        // element are left out as well.
        if (!vp::IsWindowVisible(child) || dynamic_cast<CQZin*>(ws.FromHandle(child)))
          continue;
        out.push_back(child);
        walk(child);
      }
    };
    walk(dialog);
    return out;
  }
};

TEST_F(KeyboardTest, AnAddressTypedIntoTheLoginComesOutAsTyped) {
  enum class Focus { kOpening, kTab, kClick };
  // 0 stands for no address. The other prefill makes the typed text replace existing digits, where
  // leftovers would show in the result.
  const uint32_t prefills[] = {0, vp::MakeIpv4(127, 0, 0, 1)};
  const Focus focuses[] = {Focus::kOpening, Focus::kTab, Focus::kClick};
  const std::string typed_addresses[] = {"192.168.1.20", "127.0.0.1", "10.1.2.3"};
  for (const uint32_t prefill : prefills) {
    for (const Focus focus : focuses) {
      for (const std::string& typed : typed_addresses) {
        SCOPED_TRACE(vp::FormatIpv4(prefill) + " focus " + std::to_string(static_cast<int>(focus)) +
                     " typed " + typed);
        velmora::dialogs::CommonDlgSetup setup =
            Setup(mode::kLogin, velmora::dialogs::LoginSetup{prefill});
        setup.device = &device_;
        auto login = Make(setup);
        ASSERT_TRUE(login->Open());
        // The timer moves the focus on its first tick, so it has to run before the test places the
        // focus itself.
        ui_.Advance(1);  // the focus timer
        CQZIPController& address = login->IpControl();
        switch (focus) {
          case Focus::kOpening:
            // Without an address the opening puts the focus there; with one, the program gives
            // it the same way.
            if (prefill != 0)
              vp::SetFocus(address.hwnd());
            break;
          case Focus::kTab:
            // The login code is the last stop, so Tab from it wraps round to the address.
            vp::SetFocus(login->Edit(id::kLoginCodeEdit)->hwnd());
            Key(vp::VK_TAB);
            break;
          case Focus::kClick:
            ClickOn(address.field(0));
            break;
        }
        // Whichever way the focus came, it must be in the first part. Typing from a later one
        // would shift the address, so there is no point in going on.
        ASSERT_EQ(vp::GetFocus(), address.field(0));
        Type(typed);
        Key(vp::VK_RETURN);
        ASSERT_EQ(login->modal_result(), vp::IDOK);
        EXPECT_EQ(vp::FormatIpv4(login->Outcome().server_ip), typed);
      }
    }
  }
}

TEST_F(KeyboardTest, TheProfileFormSavesTheAddressAsTypedAndTabPassesTheReadOnlySsid) {
  velmora::dialogs::ProfileSetup adding;
  adding.form_kind = 2;
  // With the SSID read-only, Tab from the profile name must go straight to the address.
  adding.allow_ssid_edit = false;
  auto form = Make(Setup(mode::kProfileForm, adding));
  ASSERT_TRUE(form->Open());
  ui_.Pump();
  // The form opens in the profile name; its SSID may not be edited here.
  Type("Office");
  Key(vp::VK_TAB);
  EXPECT_EQ(vp::GetFocus(), form->IpControl().field(0));
  Type("10.1.2.3");
  Key(vp::VK_TAB);
  Type("bob");
  Key(vp::VK_TAB);
  Type("1234");
  Key(vp::VK_RETURN);
  EXPECT_EQ(form->modal_result(), vp::IDOK);
  EXPECT_NE(ProfileFile().find("ProfileName=Office\n"), std::string::npos) << ProfileFile();
  EXPECT_NE(ProfileFile().find("ServerIP=10.1.2.3\n"), std::string::npos) << ProfileFile();
  EXPECT_NE(ProfileFile().find("UserName=bob\n"), std::string::npos) << ProfileFile();
}

TEST_F(KeyboardTest, TabAndShiftTabPassHiddenAndDisabledControls) {
  velmora::dialogs::ProfileSetup adding;
  adding.form_kind = 2;
  adding.allow_ssid_edit = true;
  auto form = Make(Setup(mode::kProfileForm, adding));
  ASSERT_TRUE(form->Open());
  ui_.Pump();
  // User name and login code lie between the address and the SSID in Tab order. Hiding one and
  // disabling the other leaves nothing to stop at between the two.
  vp::Hwnd user = form->NativeControlByName("PROFILE_USERNAME")->hwnd();
  vp::ShowWindow(user, vp::SW_HIDE);
  vp::EnableWindow(form->NativeControlByName("PROFILE_LOGINCODE")->hwnd(), false);
  // Starting in the third part shows that Tab leaves the address as a whole and does not step to
  // the fourth part. Coming back with Shift+Tab enters at the first part again.
  vp::SetFocus(form->IpControl().field(2));
  Key(vp::VK_TAB);
  EXPECT_EQ(vp::GetFocus(), form->NativeControlByName("PROFILE_SSID")->hwnd());
  ui_.backend().KeyDown(vp::VK_TAB, {.shift = true});
  ui_.Pump();
  EXPECT_EQ(vp::GetFocus(), form->IpControl().field(0));
}

TEST_F(KeyboardTest, EscapeClosesEveryModeWhereverTheFocusIs) {
  // Written before any dialog opens, so that modes reading stored profiles find one.
  WriteProfileFile(
      "[1]\nProfileName=Office\nProfileGroup=Work\nSSID=net\nServerIP=10.0.0.1\n"
      "UserName=bob\nLoginCode=\nWPAKey=\n");
  const int modes[] = {mode::kAccessPoints,
                       mode::kServerList,
                       mode::kNetworkSecurity,
                       mode::kAbout,
                       mode::kLogin,
                       mode::kProfileForm,
                       mode::kReplaceQuestion,
                       mode::kYesNo,
                       mode::kError,
                       mode::kNotice,
                       mode::kProfileManager,
                       mode::kProfileKey,
                       mode::kProfileConnect,
                       mode::kReconnecting,
                       mode::kReceiverPage,
                       mode::kAudioOn,
                       mode::kAudioOff,
                       mode::kDetectVac,
                       mode::kInfo};
  for (const int m : modes) {
    // The SSID of a profile form is read-only unless allowed: it is one of the places too.
    velmora::dialogs::CommonDlgSetup setup = Setup(m);
    setup.device = &device_;
    // A first dialog only counts the places, because the number differs by mode and has to be
    // known before the loop.
    auto probe = Make(setup);
    ASSERT_TRUE(probe->Open());
    ui_.Advance(1);
    const size_t places = FocusPlaces(probe->hwnd()).size();
    probe->EndDialog(vp::IDOK);
    // The result is already set, so this loop ends at once and takes the window down before the
    // next dialog opens.
    probe->RunModal();
    for (size_t place = 0; place < places; ++place) {
      SCOPED_TRACE("mode " + std::to_string(m) + " place " + std::to_string(place));
      // Escape ends the dialog, so each place needs a fresh one.
      auto dialog = Make(setup);
      ASSERT_TRUE(dialog->Open());
      ui_.Advance(1);
      const std::vector<vp::Hwnd> at = FocusPlaces(dialog->hwnd());
      // A place is just an index into this list, so it means the same control only if the new
      // dialog has as many places as the counted one.
      ASSERT_EQ(at.size(), places);
      vp::SetFocus(at[place]);
      Key(vp::VK_ESCAPE);
      EXPECT_EQ(dialog->modal_result(), vp::IDCANCEL);
    }
  }
}

}  // namespace
}  // namespace common_dialog_test
