// The profile form's save cases with the file's bytes compared, the key form, and the profile
// lists.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/profile_store/profile_file.h"
#include "dialogs/profile_store/profile_store.h"
#include "platform/ui/messages.h"
#include "skin/CQZButton.h"
#include "tests/common_dialog/common_dialog_fixture.h"

using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::ProfileRecord;
using velmora::dialogs::ProfileSetup;
using velmora::dialogs::ProfileStore;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace common_dialog_test {
namespace {

// Fills the profile form field by field and compares the profile file byte for byte with text
// built by Section, which fixes the order of the keys and leaves both secrets blank. OpenForm,
// Fill and Save run in that order, since Fill writes into controls of the open form. nested_
// records the dialogs the form asks for and gives them the prepared answer. The remaining tests
// cover the key form, the field limits and the profile lists, which read the same file.
std::string Section(int n, const std::string& name, const std::string& group, const std::string& ip,
                    const std::string& user = "bob", const std::string& ssid = "") {
  return "[" + std::to_string(n) + "]\nProfileName=" + name + "\nProfileGroup=" + group +
         "\nSSID=" + ssid + "\nServerIP=" + ip + "\nUserName=" + user + "\nLoginCode=\nWPAKey=\n";
}

// The SSIDs mark the old records: Fill leaves the SSID blank, so a section that still has net1,
// net2 or net3 was not rewritten from the form. Section numbers run on across the groups.
const std::string kStartFile = Section(1, "Office", "Work", "10.0.0.1", "bob", "net1") +
                               Section(2, "Lab", "Work", "10.0.0.2", "bob", "net2") +
                               Section(3, "Home", "Private", "10.0.0.3", "bob", "net3");

// The address is kept as four texts, so that a blank field, as in 10, blank, 0, 9, can be told
// from a zero.
struct FormInput {
  std::string group;
  std::string name;
  std::array<std::string, 4> ip;
  std::string user;
  std::string code;
};

class ProfileFormTest : public CommonDialogTest {
 protected:
  // Kind 2 opens the form blank. With both names empty the form adds a profile; with both given it
  // edits that one, and saving under another name or group then takes the old record out.
  std::unique_ptr<CQZCommonDlg> OpenForm(const std::string& edit_group = "",
                                         const std::string& edit_name = "") {
    ProfileSetup adding;
    adding.form_kind = 2;
    adding.edit_group = edit_group;
    adding.edit_name = edit_name;
    auto form = Make(Setup(common_dlg_mode::kProfileForm, adding));
    EXPECT_TRUE(form->Open());
    ui_.Pump();
    return form;
  }
  // Save: true when the form closed with the profile saved.
  static bool Save(CQZCommonDlg& form) {
    form.OnSkinButtonClicked(form.FindElementByName("PROFILE_OK_BUTTON"));
    return form.modal_result() == vp::IDOK;
  }
  static vp::EditControl* Field(CQZCommonDlg& form, const char* name) {
    return dynamic_cast<vp::EditControl*>(form.NativeControlByName(name));
  }
  static void Fill(CQZCommonDlg& form, const FormInput& in) {
    form.EditCombo().SetEditText(in.group);
    // The control called PROFILE_SSID holds the profile's name. The network's SSID is in
    // PROFILE_AP, which is not touched here and so stays blank.
    Field(form, "PROFILE_SSID")->SetText(in.name);
    for (int i = 0; i < 4; ++i) {
      // The parts go into the control's own edit fields one by one, because an address made of
      // four numbers cannot hold a blank part.
      auto* field = dynamic_cast<vp::EditControl*>(
          vp::WindowSystem::Current()->FromHandle(form.IpControl().field(i)));
      field->SetText(in.ip[static_cast<size_t>(i)]);
    }
    Field(form, "PROFILE_USERNAME")->SetText(in.user);
    Field(form, "PROFILE_LOGINCODE")->SetText(in.code);
  }
};

// A replaced profile keeps its place, so Office stays section 1 and loses net1. A renamed or moved
// one leaves its place and goes to the end of its group: renaming Office to Office2 gives Lab 1,
// Office2 2 and Home 3. A new group goes after the others. Refused and declined saves leave the
// bytes alone.
TEST_F(ProfileFormTest, SaveCasesWriteTheFileAsTheFormSays) {
  const std::array<std::string, 4> kIp9 = {"10", "0", "0", "9"};
  const struct {
    const char* what;
    std::string edit_group, edit_name;
    FormInput in;
    // 1 accepts the question and 2 declines it; where nothing is asked the value has no effect.
    int answer;  // the nested dialogs' answer
    bool saved;
    // Mode 8 asks whether to replace, mode 10 tells that the input is refused.
    std::vector<int> asked;               // modes of the nested dialogs, in order
    std::optional<std::string> expected;  // nullopt: the file is unchanged
  } cases[] = {
      {"blank name", "", "", {"Work", "", kIp9, "bob", ""}, 1, false, {10}, std::nullopt},
      {"address 0.0.0.0",
       "",
       "",
       {"Work", "New", {"0", "0", "0", "0"}, "bob", ""},
       1,
       false,
       {10},
       std::nullopt},
      {"address with a blank field",
       "",
       "",
       {"Work", "New", {"10", "", "0", "9"}, "bob", ""},
       1,
       false,
       {10},
       std::nullopt},
      {"blank user name", "", "", {"Work", "New", kIp9, "", ""}, 1, false, {10}, std::nullopt},
      {"blank group", "", "", {"", "New", kIp9, "bob", ""}, 1, false, {10}, std::nullopt},
      {"replace declined",
       "",
       "",
       {"Work", "Office", kIp9, "eve", ""},
       2,
       false,
       {8},
       std::nullopt},
      {"replace accepted: in its place",
       "",
       "",
       {"Work", "Office", kIp9, "eve", ""},
       1,
       true,
       {8},
       Section(1, "Office", "Work", "10.0.0.9", "eve") +
           Section(2, "Lab", "Work", "10.0.0.2", "bob", "net2") +
           Section(3, "Home", "Private", "10.0.0.3", "bob", "net3")},
      {"new profile in a group",
       "",
       "",
       {"Private", "Cafe", kIp9, "bob", ""},
       1,
       true,
       {},
       Section(1, "Office", "Work", "10.0.0.1", "bob", "net1") +
           Section(2, "Lab", "Work", "10.0.0.2", "bob", "net2") +
           Section(3, "Home", "Private", "10.0.0.3", "bob", "net3") +
           Section(4, "Cafe", "Private", "10.0.0.9")},
      {"rename within its group",
       "Work",
       "Office",
       {"Work", "Office2", kIp9, "bob", ""},
       1,
       true,
       {},
       Section(1, "Lab", "Work", "10.0.0.2", "bob", "net2") +
           Section(2, "Office2", "Work", "10.0.0.9") +
           Section(3, "Home", "Private", "10.0.0.3", "bob", "net3")},
      {"move to another group",
       "Work",
       "Office",
       {"Private", "Office", kIp9, "bob", ""},
       1,
       true,
       {},
       Section(1, "Lab", "Work", "10.0.0.2", "bob", "net2") +
           Section(2, "Home", "Private", "10.0.0.3", "bob", "net3") +
           Section(3, "Office", "Private", "10.0.0.9")},
      // The old name leaves the old group (not a profile carrying the new name).
      {"rename and move to a new group",
       "Work",
       "Office",
       {"Trips", "Office2", kIp9, "bob", ""},
       1,
       true,
       {},
       Section(1, "Lab", "Work", "10.0.0.2", "bob", "net2") +
           Section(2, "Home", "Private", "10.0.0.3", "bob", "net3") +
           Section(3, "Office2", "Trips", "10.0.0.9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same file and an empty list of asked dialogs, because both outlive
    // the form of the case before.
    WriteProfileFile(kStartFile);
    nested_.asked.clear();
    nested_.answer = c.answer;
    auto form = OpenForm(c.edit_group, c.edit_name);
    Fill(*form, c.in);
    EXPECT_EQ(Save(*form), c.saved);
    std::vector<int> asked;
    for (const auto& a : nested_.asked)
      asked.push_back(a.mode);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ProfileFile(), c.expected.value_or(kStartFile));
  }
}

TEST_F(ProfileFormTest, QuestionsAndMessagesSayWhatTheyAsk) {
  WriteProfileFile(kStartFile);
  nested_.answer = 2;
  auto form = OpenForm();
  Fill(*form, {"Work", "Office", {"10", "0", "0", "9"}, "bob", ""});
  EXPECT_FALSE(Save(*form));
  ASSERT_EQ(nested_.asked.size(), 1u);
  EXPECT_EQ(nested_.asked[0].title, "Info");
  EXPECT_EQ(nested_.asked[0].text, "Office already existed, do you want to replace it?");
  // The same form is used again after the declined replacement, so the earlier question has to go
  // for the next count to be 1.
  nested_.asked.clear();
  Fill(*form, {"Work", "", {"10", "0", "0", "9"}, "bob", ""});
  EXPECT_FALSE(Save(*form));
  ASSERT_EQ(nested_.asked.size(), 1u);
  EXPECT_EQ(nested_.asked[0].text, "Profile Name, Server IP and User Name can't be empty!");
}

// Four asterisks are what the form shows in place of a stored code. Saved as typed they would
// become the code, so BuiltInLoginCode from the ini file is saved instead.
TEST_F(ProfileFormTest, HiddenLoginCodeIsSavedAsTheBuiltInCode) {
  WriteJxsIni("[JXS]\nSIZE=6\nBuiltInLoginCode=4455\n");
  WriteProfileFile(kStartFile);
  auto form = OpenForm();
  Fill(*form, {"Work", "New", {"10", "0", "0", "9"}, "bob", "****"});
  ASSERT_TRUE(Save(*form));
  EXPECT_EQ(ProfileFile().find("4455"), std::string::npos);  // kept protected
  // A second store with the same secret box reads the file afresh, so the value comes from disk
  // and not from the form's memory. The new profile is the last one in Work, the first group.
  ProfileStore reread(app_folder_.string(), box_);
  ASSERT_EQ(reread.groups().size(), 2u);
  EXPECT_EQ(reread.groups()[0].profiles().back().LoginCode, "4455");
}

TEST_F(ProfileFormTest, AStoreThatCannotBeWrittenIsNotReportedAsSaved) {
  WriteProfileFile(kStartFile);
  // A key that cannot be made: the login code cannot be protected, so nothing may be written.
  std::ofstream(dir_.path() / "not-a-folder") << "x";
  // The path leads through a plain file, so no folder for the key can be made there.
  vp::SecretBox broken((dir_.path() / "not-a-folder" / "k").string());
  services_.secret_box = &broken;
  auto form = OpenForm();
  Fill(*form, {"Work", "New", {"10", "0", "0", "9"}, "bob", "1111"});
  EXPECT_FALSE(Save(*form));
  ASSERT_EQ(nested_.asked.size(), 1u);
  EXPECT_EQ(nested_.asked[0].mode, 10);
  EXPECT_EQ(nested_.asked[0].text, "The profile could not be saved.");
  EXPECT_EQ(ProfileFile(), kStartFile);
  // The dialog's store is the file's again: a profile without secrets then saves, and the one
  // that failed is not written with it.
  Fill(*form, {"Work", "Other", {"10", "0", "0", "8"}, "bob", ""});
  // A blank login code needs no protecting, so this save works although the secret box still has
  // no key.
  EXPECT_TRUE(Save(*form));
  EXPECT_NE(ProfileFile().find("ProfileName=Other\n"), std::string::npos) << ProfileFile();
  EXPECT_EQ(ProfileFile().find("ProfileName=New\n"), std::string::npos) << ProfileFile();
}

// Kind 0 takes its values from outside the current record, kind 1 from that record with the code
// hidden, and kind 2 leaves the texts blank and the address zero.
TEST_F(ProfileFormTest, FormKindsFillTheFields) {
  WriteJxsIni("[JXS]\nisQZZCFlag=1\nSelectAPName=CorpNet\noldAPName=wlan0\n");
  // The ini file and this list name the same SSID and interface. The key is given only here, so
  // finding it in the outcome shows that it was fetched for the selected network.
  wlan_->SetNetworks({{{"CorpNet", "wlan0", 80, 1}, vp::kWlanAuthRsnaPsk, "corp-key"}});
  const struct {
    int kind;
    std::vector<std::string> expected;  // name, ssid, address, user, code
  } cases[] = {
      {0, {"Meeting Room", "CorpNet", "192.168.1.20", "alice", "1234"}},
      {1, {"Saved", "net9", "10.9.9.9", "carol", "****"}},
      {2, {"", "", "0.0.0.0", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ProfileSetup filling;
    filling.form_kind = c.kind;
    filling.current = {"", "Saved", "net9", "10.9.9.9", "carol", "3172", "k"};
    CommonDlgSetup setup = Setup(common_dlg_mode::kProfileForm, filling);
    setup.device = &device_;
    auto form = Make(setup);
    ASSERT_TRUE(form->Open());
    std::array<uint8_t, 4> a{};
    form->IpControl().GetAddress(a);
    const std::string address = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                                std::to_string(a[2]) + "." + std::to_string(a[3]);
    auto text = [&](const char* name) {
      return dynamic_cast<vp::EditControl*>(form->NativeControlByName(name))->text();
    };
    EXPECT_EQ((std::vector<std::string>{text("PROFILE_SSID"), text("PROFILE_AP"), address,
                                        text("PROFILE_USERNAME"), text("PROFILE_LOGINCODE")}),
              c.expected);
    if (c.kind == 0) {
      EXPECT_EQ(form->Outcome().entered_key, "corp-key");
      EXPECT_EQ(form->Outcome().profile.WPAKey, "corp-key");
    }
  }
}

// Base is offered although no profile in the file belongs to it; the file's own groups follow in
// their order of appearance.
TEST_F(ProfileFormTest, GroupComboAlwaysOffersBaseAndSelectsTheEditedGroup) {
  WriteProfileFile(kStartFile);
  auto form = OpenForm("Private", "Home");
  std::vector<std::string> entries;
  for (int i = 0; i < form->EditCombo().GetCount(); ++i)
    entries.push_back(form->EditCombo().GetLBText(i));
  EXPECT_EQ(entries, (std::vector<std::string>{"Base", "Work", "Private"}));
  EXPECT_EQ(form->EditCombo().GetText(), "Private");
}

TEST_F(ProfileFormTest, EditLimitsAndStates) {
  const struct {
    int mode;
    const char* field;
    size_t limit;  // 0: none
  } limits[] = {
      {6, "LOGIN_CODE", 4},  {6, "USER_NAME", 12},        {7, "PROFILE_SSID", 32},
      {7, "PROFILE_AP", 32}, {7, "PROFILE_LOGINCODE", 4}, {7, "PROFILE_USERNAME", 12},
      {4, "AP_KEY", 0},      {14, "PROFILE_KEY", 0},
  };
  for (const auto& c : limits) {
    SCOPED_TRACE(std::string(c.field) + " in mode " + std::to_string(c.mode));
    auto dialog = Make(c.mode);
    ASSERT_TRUE(dialog->Open());
    auto* edit = dynamic_cast<vp::EditControl*>(dialog->NativeControlByName(c.field));
    ASSERT_NE(edit, nullptr);
    const std::string long_text(40, '7');
    // 40 characters are more than the largest limit, 32, so a limited field must cut the text even
    // when it is set by code. An unlimited one keeps all 40.
    edit->SetText(long_text);
    EXPECT_EQ(edit->text().size(), c.limit ? c.limit : long_text.size());
  }
  for (const bool allow : {false, true}) {
    ProfileSetup profiles;
    profiles.allow_ssid_edit = allow;
    auto form = Make(Setup(7, profiles));
    ASSERT_TRUE(form->Open());
    // allow_ssid_edit switches the SSID field and the key button together; without it the button
    // is still there but disabled.
    EXPECT_EQ(vp::IsWindowEnabled(form->NativeControlByName("PROFILE_AP")->hwnd()), allow);
    auto* key_button = dynamic_cast<CQZButton*>(form->FindElementByName("PROFILE_KEY_BUTTON"));
    ASSERT_NE(key_button, nullptr);
    EXPECT_EQ(key_button->m_nState, allow ? SKIN_BUTTON_NORMAL : SKIN_BUTTON_DISABLED);
  }
  ProfileSetup typed;
  typed.entered_key = "secret";
  auto key_form = Make(Setup(14, typed));
  ASSERT_TRUE(key_form->Open());
  for (const char* field : {"PROFILE_KEY", "PROFILE_KEYCHECK"}) {
    auto* edit = dynamic_cast<vp::EditControl*>(key_form->NativeControlByName(field));
    // text() gives the real key, DisplayText() one asterisk for each of its six characters. Code
    // that saves the key must read the first.
    EXPECT_EQ(edit->text(), "secret");
    EXPECT_EQ(edit->DisplayText(), "******");
  }
}

TEST_F(ProfileFormTest, KeyFormAcceptsOnlyTwoEqualEntries) {
  auto form = Make(14);
  ASSERT_TRUE(form->Open());
  auto* key = dynamic_cast<vp::EditControl*>(form->NativeControlByName("PROFILE_KEY"));
  auto* check = dynamic_cast<vp::EditControl*>(form->NativeControlByName("PROFILE_KEYCHECK"));
  auto ok = [&] {
    form->OnSkinButtonClicked(form->FindElementByName("PROFILE_OK_BUTTON"));
    return form->modal_result() == vp::IDOK;
  };
  key->SetText("abc123");
  check->SetText("abc124");
  // The two entries differ in their last character. The form refuses them with one short tone and
  // can be corrected and accepted afterwards.
  EXPECT_FALSE(ok());
  ASSERT_EQ(ui_.backend().bells().size(), 1u);
  EXPECT_EQ(ui_.backend().bells()[0].frequency_hz, 600);
  EXPECT_EQ(ui_.backend().bells()[0].duration_ms, 100);
  check->SetText("abc123");
  EXPECT_TRUE(ok());
  EXPECT_EQ(form->Outcome().entered_key, "abc123");
  EXPECT_EQ(form->Outcome().profile.WPAKey, "abc123");
  EXPECT_EQ(ui_.backend().bells().size(), 1u);
}

TEST_F(ProfileFormTest, ProfileListsShowEveryProfileAndTheGroupsThatHaveOne) {
  // The fourth section has a group but no profile name. It gives no row, and its group Empty is
  // not offered, since no profile stands in it.
  WriteProfileFile(kStartFile + "[4]\nProfileName=\nProfileGroup=Empty\n");
  auto manager = Open(13);
  std::vector<std::string> rows;
  for (int i = 0; i < manager->List().GetItemCount(); ++i)
    rows.push_back(manager->List().GetItemText(i, 0));
  EXPECT_EQ(rows, (std::vector<std::string>{"Office", "Lab", "Home"}));
  // The editor of a row gets that row's profile and the profiles shown.
  auto edit_row = [&](int row) {
    nested_.asked.clear();
    manager->List().SetSelected(row);
    manager->OnSkinButtonClicked(manager->FindElementByName("PROFILE_EDIT_BUTTON"));
    EXPECT_EQ(nested_.asked.size(), 1u);
    // ASSERT cannot be used in a lambda that returns a value, so the empty list is handled here to
    // keep the index valid.
    return nested_.asked.empty() ? ProfileSetup{}
                                 : std::get<ProfileSetup>(nested_.asked[0].setup.page);
  };
  nested_.answer = 2;
  ProfileSetup editor = edit_row(2);
  EXPECT_EQ(editor.shown_profiles.size(), 3u);
  EXPECT_EQ(editor.current.ServerIP, "10.0.0.3");
  std::vector<std::string> groups;
  for (int i = 0; i < manager->GroupCombo().GetCount(); ++i)
    groups.push_back(manager->GroupCombo().GetLBText(i));
  EXPECT_EQ(groups, (std::vector<std::string>{"All Profiles", "Work", "Private"}));
  EXPECT_EQ(manager->GroupCombo().GetCurSel(), 0);
  manager->GroupCombo().SelectString("Work");
  manager->OnGroupChanged();
  EXPECT_EQ(manager->List().GetItemCount(), 2);
  // Row numbers count within the filtered list, and the editor is given just the profiles shown,
  // two instead of three.
  editor = edit_row(1);
  EXPECT_EQ(editor.shown_profiles.size(), 2u);
  EXPECT_EQ(editor.current.ProfileName, "Lab");
}

// n % 20 gives the groups G0 to G19, so the combo holds 20 groups and All Profiles, 21 in all. A
// section is about 100 bytes, which makes the file about 2 MB, well below the 16 MB limit.
TEST_F(ProfileFormTest, TwentyThousandProfilesOpenInTheProfileLists) {
  std::string text;
  for (int n = 1; n <= 20000; ++n)
    text += Section(n, "p" + std::to_string(n), "G" + std::to_string(n % 20), "10.0.0.1");
  WriteProfileFile(text);
  for (const int mode : {common_dlg_mode::kProfileManager, common_dlg_mode::kProfileConnect}) {
    auto dialog = Open(mode);
    EXPECT_EQ(dialog->List().GetItemCount(), 20000);
    EXPECT_EQ(dialog->GroupCombo().GetCount(), 21);
  }
  EXPECT_TRUE(nested_.asked.empty());
}

TEST_F(ProfileFormTest, AProfileFileThatCannotBeReadIsReportedAndKept) {
  // The padding alone is as long as the limit, so the file is over it. It follows three good
  // profiles, yet no row may appear: a file that is too large is not read in part.
  const std::string big =
      kStartFile + ";" + std::string(velmora::dialogs::kMaxProfileFileBytes, 'x') + "\n";
  WriteProfileFile(big);
  auto manager = Open(common_dlg_mode::kProfileManager);
  EXPECT_EQ(manager->List().GetItemCount(), 0);
  ASSERT_EQ(nested_.asked.size(), 1u);
  EXPECT_EQ(nested_.asked[0].mode, common_dlg_mode::kError);
  EXPECT_EQ(nested_.asked[0].text,
            "The profiles could not be read; profile.ini is left as it is: larger than 16 MB");
  auto form = OpenForm();
  Fill(*form, {"Work", "New", {"10", "0", "0", "9"}, "bob", "1111"});
  // The form's store does not hold the file's profiles, so writing it now would replace them all
  // with the new one. The save is refused instead.
  EXPECT_FALSE(Save(*form));
  EXPECT_EQ(nested_.asked.back().text, "The profile could not be saved.");
  EXPECT_EQ(fs::file_size(app_folder_ / "profile.ini"), big.size());
}

// On the Vista family the height is 69 plus 20 for each unit of SIZE above 2: SIZE 10 gives 69 +
// 160 = 229, SIZE 20 gives 69 + 360 = 429. The window grows by the same step, so the space below
// the list stays the same.
TEST_F(ProfileFormTest, ProfileListHeightFollowsSizeOnTheVistaFamily) {
  WriteProfileFile(kStartFile);
  const struct {
    const char* size;
    int os_code;
    vp::Rect list;
  } cases[] = {
      {"2", 17, vp::Rect::FromXywh(35, 87, 280, 69)},
      {"10", 16, vp::Rect::FromXywh(35, 87, 280, 229)},
      {"20", 18, vp::Rect::FromXywh(35, 87, 280, 429)},
      {"6", 14, vp::Rect::FromXywh(15, 67, 320, 127)},  // the table's own place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " / " + std::to_string(c.os_code));
    WriteJxsIni(std::string("[JXS]\nSIZE=") + c.size + "\n");
    vp::FixedWindowsVersion version(VersionOfCode(c.os_code));
    vp::ScopedWindowsVersionProvider use(version);
    auto manager = Open(13);
    EXPECT_EQ(vp::GetWindowRect(manager->List().hwnd()), c.list);
  }
}

// LoadProfileList works before the dialog is opened and reads the file again when called again: 0
// at first, 2 once the file is written. The result counts the groups Work and Private, not the
// three profiles.
TEST_F(ProfileFormTest, LoadProfileListCountsGroupsAndPicksTheFirstProfile) {
  auto dialog = Make(Setup(13, ProfileSetup{}));
  EXPECT_EQ(dialog->LoadProfileList(), 0);
  WriteProfileFile(kStartFile);
  EXPECT_EQ(dialog->LoadProfileList(), 2);
  ProfileRecord first;
  dialog->SelectFirstProfile();
  dialog->GetCurrentProfile(first);
  EXPECT_EQ(first.ProfileName, "Office");
  EXPECT_EQ(first.ProfileGroup, "");  // the group is not part of the current profile
}

}  // namespace
}  // namespace common_dialog_test
