// Closing, dragging, the wheel, the focus timer and the dialog's defined start.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/messages.h"
#include "skin/CQZText.h"
#include "tests/common_dialog/common_dialog_fixture.h"

using velmora::dialogs::CommonDlgOutcome;
using velmora::dialogs::CommonDlgServices;
using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;
namespace common_dlg_id = velmora::dialogs::common_dlg_id;

namespace common_dialog_test {
namespace {

TEST_F(CommonDialogTest, CloseRequestsEndTheDialog) {
  const struct {
    int mode;
    uint32_t message;
    vp::WParam w;
    int result;
    int answer;
  } cases[] = {
      {5, vp::WM_CLOSE, 0, vp::IDCANCEL, 2},
      {9, vp::WM_CLOSE, 0, vp::IDCANCEL, 2},
      {24, vp::WM_CLOSE, 0, vp::IDCANCEL, 2},
      // The exit's close command cancels too, never confirms.
      {9, vp::WM_COMMAND, common_dlg_id::kCloseCommand, vp::IDCANCEL, 2},
      {15, vp::WM_COMMAND, common_dlg_id::kCloseCommand, vp::IDCANCEL, 2},
      // The template's hidden OK button never closes the dialog.
      {5, vp::WM_COMMAND, vp::IDOK, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.message));
    auto dialog = Make(c.mode);
    ASSERT_TRUE(dialog->Open());
    vp::PostMessage(dialog->hwnd(), c.message, c.w, 0);
    if (c.result < 0) {
      ui_.Pump();
      EXPECT_FALSE(dialog->modal_result().has_value());
      continue;
    }
    EXPECT_EQ(dialog->RunModal(), c.result);
    EXPECT_EQ(dialog->Outcome().answer, c.answer);
    EXPECT_FALSE(dialog->hwnd());
  }
}

// The catalogs are bound once, by the program's start on its UI thread. A dialog, which may be
// opened on a worker's thread while the UI thread runs, changes no locale and binds nothing.
TEST_F(CommonDialogTest, OpeningLeavesTheLocaleAndTheCatalogsAlone) {
  velmora::i18n::ResetGettextForTesting();
  const std::string before = std::setlocale(LC_MESSAGES, nullptr);
  // What a binding would switch the message locale to.
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const int mode : {5, 9, 4}) {
    SCOPED_TRACE(mode);
    auto dialog = Open(mode);
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), before);
    EXPECT_FALSE(velmora::i18n::IsGettextBound());
  }
  unsetenv("LC_ALL");
}

TEST_F(CommonDialogTest, TabFollowsTheTablesControls) {
  auto dialog = Open(4);
  const vp::Hwnd key = dialog->Edit(common_dlg_id::kKeyEdit)->hwnd();
  const vp::Hwnd check = dialog->Edit(common_dlg_id::kKeyCheckEdit)->hwnd();
  vp::SetFocus(key);
  ui_.backend().KeyDown(vp::VK_TAB);
  ui_.Pump();
  EXPECT_EQ(vp::GetFocus(), check);
  ui_.backend().KeyDown(vp::VK_TAB);
  ui_.Pump();
  EXPECT_EQ(vp::GetFocus(), key);
}

TEST_F(CommonDialogTest, DraggingMovesTheWindowExceptTheReconnectNotice) {
  for (const int mode : {5, 16}) {
    SCOPED_TRACE(mode);
    auto dialog = Open(mode);
    const vp::Rect before = vp::GetWindowRect(dialog->hwnd());
    // Below the title: the picture there has no window, so the dialog itself takes the press.
    const vp::Point press{before.left + 20, before.top + 60};
    ui_.backend().MouseDown(press);
    ui_.Pump();
    ui_.backend().MouseMove({press.x + 30, press.y + 12});
    ui_.Pump();
    ui_.backend().MouseUp({press.x + 30, press.y + 12});
    ui_.Pump();
    const vp::Rect expected = mode == 16 ? before : before.Offset(30, 12);
    EXPECT_EQ(vp::GetWindowRect(dialog->hwnd()), expected);
    // The wheel changes nothing.
    ui_.system().InjectMouseWheel(-120, {expected.left + 20, expected.top + 60});
    ui_.Pump();
    EXPECT_EQ(vp::GetWindowRect(dialog->hwnd()), expected);
    EXPECT_FALSE(dialog->modal_result().has_value());
  }
}

TEST_F(CommonDialogTest, TheTitleDragsTheDialog) {
  auto dialog = Open(5);
  const vp::Rect before = vp::GetWindowRect(dialog->hwnd());
  const vp::Point press{before.left + 40, before.top + 15};  // INFO_TITLE_TEXT
  ui_.backend().MouseDown(press);
  ui_.Pump();
  ui_.backend().MouseMove({press.x - 10, press.y + 25});
  ui_.Pump();
  ui_.backend().MouseUp({press.x - 10, press.y + 25});
  ui_.Pump();
  EXPECT_EQ(vp::GetWindowRect(dialog->hwnd()), before.Offset(-10, 25));
}

TEST_F(CommonDialogTest, LoginOpensInTheFirstFieldThatNeedsTyping) {
  // The address shown is the opener's; without one the presenter types it first, else the code.
  const struct {
    uint32_t ip;
    bool with_device;
    bool focus_in_address;
  } cases[] = {
      {vp::MakeIpv4(10, 0, 0, 7), true, false},
      {0, true, true},
      {0xFFFFFFFFu, true, true},
      {0, false, true},
      {vp::MakeIpv4(10, 0, 0, 7), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ip);
    device_.ip = c.ip;
    CommonDlgSetup setup = Setup(6, velmora::dialogs::LoginSetup{c.ip});
    setup.device = c.with_device ? &device_ : nullptr;
    auto dialog = Make(setup);
    ASSERT_TRUE(dialog->Open());
    ui_.Advance(1);  // the focus timer's first tick
    const vp::Hwnd expected = c.focus_in_address
                                  ? dialog->IpControl().field(0)
                                  : dialog->Edit(common_dlg_id::kLoginCodeEdit)->hwnd();
    EXPECT_EQ(vp::GetFocus(), expected);
  }
}

// The dialog opens secrets, reads stored keys, the registry, the start folder and the user's
// folders, locale and name, and opens pages in a browser, without looking: made without one of
// them it refuses, rather than reaching for the user's own.
TEST_F(CommonDialogTest, ADialogWithoutARequiredServiceIsRefused) {
  const struct {
    const char* service;
    void (*drop)(CommonDlgServices&);
  } rows[] = {
      {"secret box", [](CommonDlgServices& s) { s.secret_box = nullptr; }},
      {"Wi-Fi backend", [](CommonDlgServices& s) { s.wlan = nullptr; }},
      {"registry", [](CommonDlgServices& s) { s.registry = nullptr; }},
      {"local data folder", [](CommonDlgServices& s) { s.local_app_data.clear(); }},
      {"locale", [](CommonDlgServices& s) { s.locale.clear(); }},
      {"login name", [](CommonDlgServices& s) { s.login_name = nullptr; }},
      {"browser launcher", [](CommonDlgServices& s) { s.url_launcher = nullptr; }},
      {"start folder", [](CommonDlgServices& s) { s.start_folder.clear(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.service);
    CommonDlgServices without = services_;
    row.drop(without);
    EXPECT_THROW(CQZCommonDlg dialog(without, Setup(9)), std::invalid_argument);
  }
  EXPECT_NO_THROW(CQZCommonDlg dialog(services_, Setup(9)));
}

TEST_F(CommonDialogTest, ADialogStartsWithADefinedOutcomeAndFormKind) {
  CQZCommonDlg dialog(services_, {});
  const CommonDlgOutcome outcome = dialog.Outcome();
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.answer, 0);
  EXPECT_EQ(outcome.selected, 0);
  EXPECT_EQ(dialog.device(), nullptr);
  // The save-profile menu opens mode 7 without choosing a kind: the form comes from the
  // current connection.
  CommonDlgSetup setup = Setup(7, velmora::dialogs::ProfileSetup{});
  setup.device = &device_;
  auto form = Make(setup);
  ASSERT_TRUE(form->Open());
  auto* name = dynamic_cast<vp::EditControl*>(form->NativeControlByName("PROFILE_SSID"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Meeting Room");
}

TEST_F(CommonDialogTest, AMissingReceiverReadsAsEmpty) {
  auto login = Make(6);
  ASSERT_TRUE(login->Open());
  auto* title = dynamic_cast<CQZText*>(login->FindElementByName("LOGIN_TITLE_TEXT"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->m_strCaption, "Current Server: ");

  auto about = Make(5);
  ASSERT_TRUE(about->Open());
  auto caption = [&](const char* name) {
    auto* text = dynamic_cast<CQZText*>(about->FindElementByName(name));
    return text ? text->m_strCaption : std::string("<none>");
  };
  EXPECT_EQ(caption("INFO_IP_TEXT"), "Server IP Address: ");
  EXPECT_EQ(caption("INFO_LOGINCODE_TEXT"), "Login Code: ");

  auto form = Make(7);
  ASSERT_TRUE(form->Open());
  for (const char* field : {"PROFILE_SSID", "PROFILE_LOGINCODE"}) {
    auto* edit = dynamic_cast<vp::EditControl*>(form->NativeControlByName(field));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "") << field;
  }
  std::array<uint8_t, 4> address{1, 1, 1, 1};
  form->IpControl().GetAddress(address);
  EXPECT_EQ(address, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(CommonDialogTest, PaintingCopiesTheControlsIntoTheBackBuffer) {
  auto dialog = Open(4);
  const vp::Rect key = vp::GetWindowRect(dialog->Edit(common_dlg_id::kKeyEdit)->hwnd());
  const vp::Point inside{key.right - 3, key.top + 3};
  // The key edit (white) over the skin's background, on screen and in the back buffer, where
  // the edit drew itself (no screen grab).
  EXPECT_EQ(ui_.backend().Snapshot(dialog->hwnd()).Pixel(inside.x, inside.y), 0xFFFFFFFFu);
  const vp::Surface* back = dialog->BackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Pixel(inside.x, inside.y), 0xFFFFFFFFu);
}

TEST_F(CommonDialogTest, LayeredDialogsAndTheAboutRule) {
  for (const bool layered : {false, true}) {
    CommonDlgSetup setup = Setup(5);
    setup.look.layered = layered;
    setup.device = &device_;
    auto dialog = Make(setup);
    ASSERT_TRUE(dialog->Open());
    ui_.Pump();
    const auto state = ui_.backend().State(dialog->hwnd());
    EXPECT_EQ((state->ex_style & vp::WS_EX_LAYERED) != 0, layered);
    EXPECT_EQ(state->opacity, 255);
    // The rule under the product texts, drawn after the elements.
    EXPECT_EQ(ui_.backend().Snapshot(dialog->hwnd()).Pixel(200, 110), 0xFF000000u);
    // Nested dialogs share the layering, folders, font and receiver, and disable their opener.
    const CommonDlgSetup nested = dialog->NestedSetup(10);
    EXPECT_EQ(nested.mode, 10);
    EXPECT_EQ(nested.look.layered, layered);
    EXPECT_EQ(nested.look.program_folder, app_folder_.string());
    EXPECT_EQ(nested.look.font_name, "Tahoma");
    EXPECT_EQ(nested.device, &device_);
    EXPECT_EQ(nested.modal_owner, dialog->hwnd());
  }
}

}  // namespace
}  // namespace common_dialog_test
