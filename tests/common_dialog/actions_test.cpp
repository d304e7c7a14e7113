// Buttons, keys, list events and the nested profile dialogs of the common dialog.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/ui/messages.h"
#include "skin/CQZButton.h"
#include "tests/common_dialog/common_dialog_fixture.h"

using velmora::dialogs::CommonDlgHost;
using velmora::dialogs::CommonDlgNestedRunner;
using velmora::dialogs::CommonDlgOutcome;
using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::kAllProfilesText;
using velmora::dialogs::ProfileRecord;
using velmora::dialogs::ProfileSetup;
namespace common_dlg_id = velmora::dialogs::common_dlg_id;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace common_dialog_test {
namespace {

namespace mode = common_dlg_mode;
namespace id = common_dlg_id;

std::string Section(int n, const std::string& name, const std::string& group,
                    const std::string& login_code = "") {
  return "[" + std::to_string(n) + "]\nProfileName=" + name + "\nProfileGroup=" + group +
         "\nSSID=net-" + name + "\nServerIP=10.0.0." + std::to_string(n) +
         "\nUserName=bob\nLoginCode=" + login_code + "\nWPAKey=\n";
}

// Three groups with profiles, and "Broken" between them: its one profile's login code does not
// open, so the store has that group without a profile and the filter does not list it.
const std::string kThreeGroups =
    Section(1, "A1", "Alpha") + Section(2, "X", "Broken", "vprot1:AAAA") +
    Section(3, "B1", "Beta") + Section(4, "B2", "Beta") + Section(5, "C1", "Gamma");

// Reads column 0 alone, and what stands there depends on the mode: profile names in the profile
// lists, addresses in the server list.
std::vector<std::string> Rows(CQZCommonDlg& dialog) {
  std::vector<std::string> rows;
  for (int i = 0; i < dialog.List().GetItemCount(); ++i)
    rows.push_back(dialog.List().GetItemText(i, 0));
  return rows;
}

std::vector<std::string> ComboEntries(CQZCommonDlg& dialog) {
  std::vector<std::string> entries;
  for (int i = 0; i < dialog.GroupCombo().GetCount(); ++i)
    entries.push_back(dialog.GroupCombo().GetLBText(i));
  return entries;
}

// A negative selection means that no entry is chosen. It becomes an empty string here, so
// GetLBText is not asked for a negative index.
std::string ComboText(CQZCommonDlg& dialog) {
  const int entry = dialog.GroupCombo().GetCurSel();
  return entry < 0 ? "" : dialog.GroupCombo().GetLBText(entry);
}

// Calls the dialog's click handler directly instead of sending mouse input, so the handler itself
// has to turn away clicks on a disabled button or during a search. A failed ASSERT_NE leaves only
// this helper; the calling test goes on, already marked as failed.
void Click(CQZCommonDlg& dialog, const std::string& button) {
  CQZin* element = dialog.FindElementByName(button);
  ASSERT_NE(element, nullptr) << button;
  dialog.OnSkinButtonClicked(element);
}

// Runs nested dialogs through a function of the test, which sees what the opener set up.
class FunctionNested : public CommonDlgNestedRunner {
 public:
  // The mode is recorded before the function runs, so modes shows that a nested dialog was asked
  // for even when run is empty. In that case the nested dialog counts as cancelled.
  CommonDlgOutcome Run(CQZCommonDlg&, const CommonDlgSetup& setup) override {
    modes.push_back(setup.mode);
    if (run)
      return run(setup);
    CommonDlgOutcome cancelled;
    cancelled.result = vp::IDCANCEL;
    return cancelled;
  }
  std::function<CommonDlgOutcome(const CommonDlgSetup&)> run;
  std::vector<int> modes;
};

CommonDlgOutcome Ended(int result) {
  CommonDlgOutcome outcome;
  outcome.result = result;
  return outcome;
}

class CountingHost : public CommonDlgHost {
 public:
  // The count goes up before the callback runs, so a search started from inside the callback would
  // be counted as well. The callback stands for whatever happens while the dialog waits for the
  // result.
  std::vector<velmora::dialogs::ServerListEntry> SearchServers() override {
    ++searches;
    if (during)
      during();
    return {{"Hall", "", "10.0.0.9"}, {"Lobby", "", "10.0.0.4"}};
  }
  std::function<void()> during;
  int searches = 0;
};

class ActionsTest : public CommonDialogTest {
 protected:
  // The base constructor has already pointed services_.nested at its own scripted runner. This
  // body runs after it and after nested_fn_ is built, and replaces that pointer before a test
  // makes a dialog.
  ActionsTest() { services_.nested = &nested_fn_; }
  // Selects by text, so a test does not depend on the position of a group. The change handler is
  // called by hand after the selection, because the rows checked afterwards are those of the new
  // group.
  void SelectGroup(CQZCommonDlg& dialog, const std::string& group) {
    ASSERT_GE(dialog.GroupCombo().SelectString(group), 0) << group;
    dialog.OnGroupChanged();
  }
  FunctionNested nested_fn_;
};

// Each case is clicked on two dialogs, since one start cannot tell "sets 0" from "leaves it
// alone". MESSAGE_CANCEL_BUTTON in mode 8 must give 0 from both starts, while a button marked 7
// must give 0 on the fresh dialog and 2 on the one closed before.
TEST_F(ActionsTest, ButtonsCloseWithTheirResultAndAnswer) {
  const struct {
    int mode;
    const char* button;
    std::optional<int> result;  // nullopt: the dialog stays open
    int answer;                 // 7: the button leaves the answer as it is
  } cases[] = {
      {9, "MESSAGE_OK_BUTTON", vp::IDOK, 1},
      {9, "MESSAGE_CENCEL_BUTTON", vp::IDCANCEL, 2},
      {8, "MESSAGE_CANCEL_BUTTON", vp::IDCANCEL, 0},
      {8, "MESSAGE_EXIT_BUTTON", vp::IDCANCEL, 2},
      {6, "LOGIN_CENCEL_BUTTON", vp::IDCANCEL, 2},
      {1, "AP_Skip_BUTTON", vp::IDCANCEL, 2},
      {4, "AP_CENCEL_BUTTON", vp::IDCANCEL, 2},
      {19, "AUDIO_CENCEL_BUTTON2", vp::IDCANCEL, 2},
      {22, "DETECT_VAC_OK_BUTTON", vp::IDOK, 1},
      {16, "RECONNECT_CANCEL_BUTTON", vp::IDCANCEL, 7},
      {5, "INFO_EXIT_BUTTON", vp::IDOK, 7},  // not listed: closes with IDOK
      {18, "AUDIO_OK_BUTTON", vp::IDOK, 7},
      {13, "PROFILE_OK_BUTTON", vp::IDOK, 7},  // no key edits: the key check passes
      {15, "PROFILE_SKIP_BUTTON", vp::IDCANCEL, 7},
      {2, "SERVER_CANCEL_BUTTON", vp::IDCANCEL, 7},
      {2, "SERVER_OK_BUTTON", std::nullopt, 7},  // no receiver listed, none selected
      {1, "AP_CONNECT_BUTTON", std::nullopt, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.button);
    auto dialog = Open(c.mode);
    Click(*dialog, c.button);
    EXPECT_EQ(dialog->modal_result(), c.result);
    // A fresh dialog's answer is 0, so 7 is translated to that starting value.
    EXPECT_EQ(dialog->Outcome().answer, c.answer == 7 ? 0 : c.answer);
    // Closed first (answered 2), the click then shows whether the button changes the answer.
    auto closed = Open(c.mode);
    // Closing the window sets the answer to 2 but keeps the dialog object and its elements. Click
    // still has to find the button on it.
    vp::SendMessage(closed->hwnd(), vp::WM_CLOSE, 0, 0);
    Click(*closed, c.button);
    EXPECT_EQ(closed->Outcome().answer, c.answer == 7 ? 2 : c.answer);
  }
}

// Result and answer are separate outputs and have to be read together. In mode 9 both Enter and
// Escape end with IDCANCEL, and only the answer, 1 against 0, tells them apart; in mode 12 Enter
// gives IDOK and the answer stays 0.
TEST_F(ActionsTest, KeysActByMode) {
  const struct {
    int mode;
    uint32_t key;
    std::optional<int> result;
    int answer;
    int selected;
  } cases[] = {
      // A yes/no question answered with Enter: cancelled as a window, confirmed as an answer.
      {9, vp::VK_RETURN, vp::IDCANCEL, 1, 0},
      {8, vp::VK_RETURN, vp::IDCANCEL, 1, 0},
      {24, vp::VK_RETURN, vp::IDCANCEL, 1, 0},
      {12, vp::VK_RETURN, vp::IDOK, 0, 0},
      {9, vp::VK_ESCAPE, vp::IDCANCEL, 0, 0},
      {9, vp::VK_SPACE, std::nullopt, 0, 0},
      // Confirming a list without a row: the opener reads -1.
      {1, vp::VK_RETURN, vp::IDOK, 0, -1},
      {2, vp::VK_RETURN, vp::IDOK, 0, 0},
      {15, vp::VK_RETURN, std::nullopt, 0, 0},  // no profile selected
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " key " + std::to_string(c.key));
    // The same one-entry server list is handed to every mode. Mode 2 shows it, so Enter reports
    // row 0 there, while mode 1 has no row to report.
    auto dialog =
        Make(Setup(c.mode, velmora::dialogs::ServerListSetup{{{"Hall", "", "10.0.0.9"}}, 0}));
    ASSERT_TRUE(dialog->Open());
    // Messages left over from opening are handled first, so the key arrives at a settled dialog.
    // The second Pump delivers the key itself.
    ui_.Pump();
    ui_.backend().KeyDown(c.key);
    ui_.Pump();
    EXPECT_EQ(dialog->modal_result(), c.result);
    EXPECT_EQ(dialog->Outcome().answer, c.answer);
    EXPECT_EQ(dialog->Outcome().selected, c.selected);
  }
}

// The table probes both sides of the limits: 5, 8, 63 and 64 characters close the dialog, while 0,
// 7 and 65 beep and leave it open. The key of 64 is made of "f", a hex digit, unlike the "k" of
// the others. "secret-key" has 10 characters, a length between the accepted 8 and 63, so it is the
// differing second entry that keeps the dialog open.
TEST_F(ActionsTest, WifiKeyLengthsCloseOrBeep) {
  const struct {
    std::string key;
    std::string check;
    bool closes;
    bool beeps;
  } cases[] = {
      {"", "", false, true},
      {"abcde", "abcde", true, false},
      {"abcdefg", "abcdefg", false, true},
      {std::string(8, 'k'), std::string(8, 'k'), true, false},
      {std::string(63, 'k'), std::string(63, 'k'), true, false},
      {std::string(64, 'f'), std::string(64, 'f'), true, false},
      {std::string(65, 'k'), std::string(65, 'k'), false, true},
      {"secret-key", "secret-kez", false, false},  // two different entries: nothing at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.key.size()) + " " + c.check);
    auto dialog = Open(mode::kNetworkSecurity);
    // The backend belongs to the fixture and keeps its bells over all cases of the loop, so each
    // case compares with the count from before its own click.
    const size_t bells_before = ui_.backend().bells().size();
    dialog->Edit(id::kKeyEdit)->SetText(c.key);
    dialog->Edit(id::kKeyCheckEdit)->SetText(c.check);
    Click(*dialog, "AP_OK_BUTTON");
    EXPECT_EQ(dialog->modal_result().has_value(), c.closes);
    // A refused key must not reach the outcome, so the opener finds an empty key until the dialog
    // closes.
    EXPECT_EQ(dialog->Outcome().key, c.closes ? c.key : "");
    const auto bells = ui_.backend().bells();
    // This has to be an ASSERT: with no bell recorded, the back() calls below would read from an
    // empty vector.
    ASSERT_EQ(bells.size() - bells_before, c.beeps ? 1u : 0u);
    if (c.beeps) {
      EXPECT_EQ(bells.back().frequency_hz, 600);
      EXPECT_EQ(bells.back().duration_ms, 100);
    }
  }
}

// The focus is put into the edit field on purpose, so Enter goes to a child window first and must
// still lead to the same key check and outcome as a click on the button.
TEST_F(ActionsTest, EnterInTheKeyDialogActsAsItsOkButton) {
  auto dialog = Open(mode::kNetworkSecurity);
  dialog->Edit(id::kKeyEdit)->SetText("0123456789");
  dialog->Edit(id::kKeyCheckEdit)->SetText("0123456789");
  vp::SetFocus(dialog->Edit(id::kKeyEdit)->hwnd());
  ui_.backend().KeyDown(vp::VK_RETURN);
  ui_.Pump();
  EXPECT_EQ(dialog->modal_result(), vp::IDOK);
  EXPECT_EQ(dialog->Outcome().key, "0123456789");
}

// The address fields and both edits are overwritten after opening, so the outcome must come from
// the controls and not from the device that filled the form.
TEST_F(ActionsTest, LoginOkReadsTheFields) {
  CommonDlgSetup setup = Setup(mode::kLogin);
  setup.device = &device_;
  auto dialog = Make(setup);
  ASSERT_TRUE(dialog->Open());
  ui_.Pump();
  dialog->IpControl().SetAddress({172, 16, 5, 40});
  dialog->Edit(id::kUserNameEdit)->SetText("carol");
  dialog->Edit(id::kLoginCodeEdit)->SetText("98765");
  Click(*dialog, "LOGIN_OK_BUTTON");
  EXPECT_EQ(dialog->modal_result(), vp::IDOK);
  const CommonDlgOutcome typed = dialog->Outcome();
  EXPECT_EQ(typed.server_ip, vp::MakeIpv4(172, 16, 5, 40));
  EXPECT_EQ(typed.user_name, "carol");
  // Five characters were set and four come back: the outcome carries a login code of at most four
  // here, "98765" becoming "9876".
  EXPECT_EQ(typed.login_code, "9876");
  EXPECT_EQ(typed.login_extra, "");
}

TEST_F(ActionsTest, TabCyclesTheFormFields) {
  // Records the focus after each press, so the field that had it at the start is not in the list.
  // The address control is made of several fields and the focus lands on its first one; that
  // window is translated to the id of the whole control, as its own id would not match.
  auto focus_ids = [this](CQZCommonDlg& dialog, int presses) {
    std::vector<int> ids;
    for (int i = 0; i < presses; ++i) {
      ui_.backend().KeyDown(vp::VK_TAB);
      ui_.Pump();
      const vp::Hwnd focus = vp::GetFocus();
      ids.push_back(focus == dialog.IpControl().field(0) ? id::kIpAddress
                                                         : vp::GetDlgCtrlID(focus));
    }
    return ids;
  };
  {
    SCOPED_TRACE("profile form");
    ProfileSetup adding;
    adding.form_kind = 2;
    adding.allow_ssid_edit = true;
    auto form = Make(Setup(mode::kProfileForm, adding));
    ASSERT_TRUE(form->Open());
    ui_.Pump();
    // The fifth press ends on the profile name, after the other four fields have each had the
    // focus once.
    EXPECT_EQ(focus_ids(*form, 5),
              (std::vector<int>{id::kUserNameEdit, id::kIpAddress, id::kExtraEdit,
                                id::kLoginCodeEdit, id::kProfileNameEdit}));
  }
  for (const bool known_address : {true, false}) {
    SCOPED_TRACE(known_address ? "login, known address" : "login, no address");
    // The address has to be set before Setup is called, because LoginSetup receives its value
    // there.
    device_.ip = known_address ? vp::MakeIpv4(10, 0, 0, 7) : 0;
    CommonDlgSetup setup = Setup(mode::kLogin, velmora::dialogs::LoginSetup{device_.ip});
    setup.device = &device_;
    auto login = Make(setup);
    ASSERT_TRUE(login->Open());
    ui_.Advance(1);  // the focus timer
    // The expected order shows where the focus began. With a known address the first Tab reaches
    // the address, so the start was the login code, the field before it in the cycle. Without one
    // the first Tab reaches the user name, so the start was the address. The fourth press repeats
    // the first and proves a cycle of three.
    const std::vector<int> expected = known_address
                                          ? std::vector<int>{id::kIpAddress, id::kUserNameEdit,
                                                             id::kLoginCodeEdit, id::kIpAddress}
                                          : std::vector<int>{id::kUserNameEdit, id::kLoginCodeEdit,
                                                             id::kIpAddress, id::kUserNameEdit};
    EXPECT_EQ(focus_ids(*login, 4), expected);
  }
}

// The search runs inside the first click, so everything in the callback happens while that click
// handler is still on the stack. The dialog must refuse new actions during that time and accept
// them again afterwards.
TEST_F(ActionsTest, ServerRefreshRunsOneSearchAndRefills) {
  CountingHost host;
  services_.host = &host;
  auto dialog = Make(
      Setup(mode::kServerList, velmora::dialogs::ServerListSetup{{{"Old", "", "10.0.0.1"}}, 0}));
  ASSERT_TRUE(dialog->Open());
  ui_.Pump();
  // If the inner refresh click started a search, SearchServers would call this function again from
  // within itself. The count of 1 checked below shows that it did not.
  host.during = [&] {
    // A second click while the search pumps, and the close buttons, are ignored.
    EXPECT_EQ(dialog->List().GetItemCount(), 0);
    // The list is emptied and disabled before the host is asked, so no old row can be chosen while
    // the search runs.
    EXPECT_FALSE(vp::IsWindowEnabled(dialog->List().hwnd()));
    Click(*dialog, "SERVER_REFRESH_BUTTON");
    Click(*dialog, "SERVER_EXIT_BUTTON");
    ui_.Pump();
  };
  Click(*dialog, "SERVER_REFRESH_BUTTON");
  EXPECT_EQ(host.searches, 1);
  EXPECT_FALSE(dialog->modal_result().has_value());
  EXPECT_TRUE(vp::IsWindowEnabled(dialog->List().hwnd()));
  EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"10.0.0.9", "10.0.0.4"}));
  EXPECT_EQ(dialog->List().GetItemText(1, 1), "Lobby");
  // The refill selects the first row by itself, which is why the OK click below closes the dialog
  // without a selection made by the test.
  EXPECT_EQ(dialog->List().GetSelected(), 0);
  Click(*dialog, "SERVER_OK_BUTTON");
  EXPECT_EQ(dialog->modal_result(), vp::IDOK);
  EXPECT_EQ(dialog->Outcome().selected, 0);
  // The selected index counts in the outcome's own list, so that list must hold the two receivers
  // found and not the single one passed at the start.
  EXPECT_EQ(dialog->Outcome().servers.size(), 2u);
}

// Row numbers and section numbers differ here. Row 1 is B1, which is section 3 of the file,
// because X in section 2 has no row. Deleting by position in the file would remove X instead.
TEST_F(ActionsTest, DeletingFromAllProfilesRemovesTheRowsProfile) {
  WriteProfileFile(kThreeGroups);
  auto manager = Open(mode::kProfileManager);
  ASSERT_EQ(Rows(*manager), (std::vector<std::string>{"A1", "B1", "B2", "C1"}));
  manager->List().SetSelected(1);
  Click(*manager, "PROFILE_SUBTRACT_BUTTON");
  EXPECT_EQ(Rows(*manager), (std::vector<std::string>{"A1", "B2", "C1"}));
  EXPECT_EQ(ComboText(*manager), kAllProfilesText);
  EXPECT_EQ(ProfileFile().find("ProfileName=B1"), std::string::npos);
  EXPECT_NE(ProfileFile().find("ProfileName=X"), std::string::npos);  // unreadable, kept
  EXPECT_FALSE(manager->modal_result().has_value());
}

// After a delete the combo box is filled again and the group has to be found anew. In the store
// the order is Alpha, Broken, Beta, Gamma, so Beta has index 2; with the entry for all profiles in
// front that makes 3, and entry 3 of the combo box is Gamma.
TEST_F(ActionsTest, DeletingInAGroupKeepsThatGroupChosenByName) {
  WriteProfileFile(kThreeGroups);
  auto manager = Open(mode::kProfileManager);
  ASSERT_EQ(ComboEntries(*manager),
            (std::vector<std::string>{kAllProfilesText, "Alpha", "Beta", "Gamma"}));
  SelectGroup(*manager, "Beta");
  manager->List().SetSelected(0);
  Click(*manager, "PROFILE_SUBTRACT_BUTTON");
  // "Broken" stands before "Beta" in the store: an index would have picked "Gamma".
  EXPECT_EQ(ComboText(*manager), "Beta");
  EXPECT_EQ(Rows(*manager), (std::vector<std::string>{"B2"}));

  // C1 is the only profile of Gamma, so deleting it also removes the group from the filter. With
  // no such name left to choose, the dialog falls back to all profiles.
  SelectGroup(*manager, "Gamma");
  manager->List().SetSelected(0);
  Click(*manager, "PROFILE_SUBTRACT_BUTTON");
  EXPECT_EQ(ComboEntries(*manager), (std::vector<std::string>{kAllProfilesText, "Alpha", "Beta"}));
  EXPECT_EQ(ComboText(*manager), kAllProfilesText);
  EXPECT_EQ(Rows(*manager), (std::vector<std::string>{"A1", "B2"}));
}

TEST_F(ActionsTest, NestedEditorsReshowTheGroupTheyWereOpenedFrom) {
  WriteProfileFile(kThreeGroups);
  auto manager = Open(mode::kProfileManager);
  SelectGroup(*manager, "Beta");
  manager->List().SetSelected(1);
  // Runs in place of the editor, inside the click and before the manager looks at the result. It
  // can therefore check what the manager passed on and change the file just as a save would.
  nested_fn_.run = [&](const CommonDlgSetup& editor) {
    const auto& profile = std::get<ProfileSetup>(editor.page);
    EXPECT_EQ(profile.form_kind, 1);
    EXPECT_EQ(profile.edit_group, "Beta");
    EXPECT_EQ(profile.edit_name, "B2");
    EXPECT_EQ(profile.current.SSID, "net-B2");
    // The editor saved a new profile into the group.
    WriteProfileFile(kThreeGroups + Section(6, "B3", "Beta"));
    // IDOK is what makes the manager read the file again; B3 shows up in the rows only because of
    // that.
    return Ended(vp::IDOK);
  };
  Click(*manager, "PROFILE_EDIT_BUTTON");
  EXPECT_EQ(ComboText(*manager), "Beta");
  EXPECT_EQ(Rows(*manager), (std::vector<std::string>{"B1", "B2", "B3"}));

  // A cancelled editor changes nothing; without a selected row the editor does not open.
  nested_fn_.run = [&](const CommonDlgSetup& editor) {
    EXPECT_EQ(std::get<ProfileSetup>(editor.page).form_kind, 2);
    // The file is replaced although the editor is then cancelled. The unchanged rows below thus
    // prove that the manager does not read the file again after IDCANCEL.
    WriteProfileFile(Section(1, "Z", "Zeta"));
    return Ended(vp::IDCANCEL);
  };
  Click(*manager, "PROFILE_ADD_BUTTON");
  EXPECT_EQ(Rows(*manager), (std::vector<std::string>{"B1", "B2", "B3"}));
  manager->List().SetSelected(-1);
  // The earlier edit and add runs have left their modes here, so the record is cleared before
  // checking that nothing opens.
  nested_fn_.modes.clear();
  Click(*manager, "PROFILE_EDIT_BUTTON");
  EXPECT_TRUE(nested_fn_.modes.empty());
}

// The settings file and the wireless backend must be prepared before the form is used, as the key
// offered to the editor is fetched from the backend for the network named in the settings.
TEST_F(ActionsTest, KeyEditorStartsWithTheKeyOfTheNetworkThisRunJoined) {
  WriteJxsIni("[JXS]\nisQZZCFlag=1\noldAPName=wlan0\nSelectAPName=Room\n");
  wlan_->SetNetworks({{{"Room", "wlan0", 80, 1}, vp::kWlanAuthRsnaPsk, "stored-key"}});
  // The nested editor returns "typed-key" both times and only its result differs. The form may
  // take the key over after IDOK alone; after IDCANCEL its WPAKey stays empty, so the stored key
  // that was merely offered does not slip into the profile either.
  for (const int answer : {vp::IDOK, vp::IDCANCEL}) {
    ProfileSetup adding;
    adding.form_kind = 2;
    adding.allow_ssid_edit = true;
    auto form = Make(Setup(mode::kProfileForm, adding));
    ASSERT_TRUE(form->Open());
    nested_fn_.run = [&](const CommonDlgSetup& editor) {
      EXPECT_EQ(editor.mode, mode::kProfileKey);
      const auto& profile = std::get<ProfileSetup>(editor.page);
      EXPECT_EQ(profile.entered_key, "stored-key");
      EXPECT_TRUE(profile.allow_ssid_edit);
      CommonDlgOutcome typed = Ended(answer);
      typed.entered_key = "typed-key";
      return typed;
    };
    Click(*form, "PROFILE_KEY_BUTTON");
    ProfileRecord current;
    form->GetCurrentProfile(current);
    EXPECT_EQ(current.WPAKey, answer == vp::IDOK ? "typed-key" : "");
  }
  // The last backend call names the interface and the network that jxs.ini gives as oldAPName and
  // SelectAPName.
  EXPECT_EQ(wlan_->Calls().back(), "GetWEPKey wlan0 Room");
}

// The connect button depends on the selection: it is disabled at first and its click is ignored,
// and it becomes normal once a row is selected and the list click is handled.
TEST_F(ActionsTest, ProfileConnectFollowsTheSelectedRow) {
  WriteProfileFile(kThreeGroups);
  auto connect = Open(mode::kProfileConnect);
  auto* button = dynamic_cast<CQZButton*>(connect->FindElementByName("PROFILE_CONNECT_BUTTON"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->m_nState, SKIN_BUTTON_DISABLED);
  Click(*connect, "PROFILE_CONNECT_BUTTON");
  EXPECT_FALSE(connect->modal_result().has_value());
  connect->List().SetSelected(2);
  connect->OnListClick();
  EXPECT_EQ(button->m_nState, SKIN_BUTTON_NORMAL);
  Click(*connect, "PROFILE_CONNECT_BUTTON");
  EXPECT_EQ(connect->modal_result(), vp::IDOK);
  ProfileRecord chosen;
  connect->GetCurrentProfile(chosen);
  EXPECT_EQ(chosen.ProfileName, "B2");
  EXPECT_EQ(chosen.ServerIP, "10.0.0.4");
}

// Both lists close with IDOK and report the row, but only the connect dialog also hands out the
// profile. From the manager GetCurrentProfile leaves the name empty, so an opener has to use the
// selected index there.
TEST_F(ActionsTest, DoubleClickClosesTheListsWithTheRow) {
  WriteProfileFile(kThreeGroups);
  for (const int m : {mode::kProfileManager, mode::kProfileConnect}) {
    SCOPED_TRACE(m);
    auto dialog = Open(m);
    dialog->OnListDblClk();  // no row: nothing
    EXPECT_FALSE(dialog->modal_result().has_value());
    dialog->List().SetSelected(3);
    dialog->OnListDblClk();
    EXPECT_EQ(dialog->modal_result(), vp::IDOK);
    EXPECT_EQ(dialog->Outcome().selected, 3);
    ProfileRecord chosen;
    dialog->GetCurrentProfile(chosen);
    EXPECT_EQ(chosen.ProfileName, m == mode::kProfileConnect ? "C1" : "");
  }
}

// The nested manager may change any group, so after it the connect list must rebuild both its rows
// and its filter. Beta and Gamma are gone from the file and have to vanish from the combo box,
// while Delta has to appear.
TEST_F(ActionsTest, ProfileManagerFromTheConnectListReshowsAllProfiles) {
  WriteProfileFile(kThreeGroups);
  auto connect = Open(mode::kProfileConnect);
  nested_fn_.run = [&](const CommonDlgSetup& manager) {
    EXPECT_EQ(manager.mode, mode::kProfileManager);
    WriteProfileFile(Section(1, "A1", "Alpha") + Section(2, "D1", "Delta"));
    return Ended(vp::IDOK);
  };
  Click(*connect, "PROFILE_EDIT_BUTTON");
  EXPECT_EQ(Rows(*connect), (std::vector<std::string>{"A1", "D1"}));
  EXPECT_EQ(ComboEntries(*connect), (std::vector<std::string>{kAllProfilesText, "Alpha", "Delta"}));
  EXPECT_EQ(ComboText(*connect), kAllProfilesText);
}

}  // namespace
}  // namespace common_dialog_test
