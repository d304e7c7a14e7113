// The profile form, the key form and the profile lists, and the nested editors they open.
#include "dialogs/common_dialog/pages/profile_page.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/system_info/os_version_code.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/layout/layout_tables.h"
#include "dialogs/profile_store/profile_file.h"
#include "i18n/translation.h"
#include "platform/net/ipv4.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"
#include "skin/CQZButton.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace button = common_dlg_button;
namespace id = common_dlg_id;
using velmora::i18n::LoadTranslatedString;
using velmora::i18n::TranslateText;

namespace {

constexpr int kProfileFormTabOrder[] = {id::kProfileNameEdit, id::kUserNameEdit, id::kIpAddress,
                                        id::kExtraEdit, id::kLoginCodeEdit};
constexpr int kProfileColumnTitle = 65278;
constexpr int kProfileColumnWidth = 240;
constexpr int kInfoTitle = 65291;        // "Info"
constexpr int kEmptyFieldsText = 65312;  // "Profile Name, Server IP and User Name can't be empty!"
constexpr int kReplaceText = 65314;      // "%s already existed, do you want to replace it?"
constexpr int kNotSavedText = 65501;     // "The profile could not be saved."
constexpr int kNotReadText = 65505;      // "The profiles could not be read; ... as it is: %s"
// Shown in place of the built-in login code. ReadProfileForm turns the same text back into that
// code, so filling and reading must share this constant.
constexpr const char* kHiddenLoginCode = "****";
constexpr int kKeyMismatchBeepHz = 600;
constexpr int kKeyMismatchBeepMs = 100;

// The list of the profile lists on the Vista family: x, y, width, and height by SIZE.
constexpr vp::Rect kVistaListPlace{35, 87, 35 + 280, 0};

std::string AddressText(const std::array<uint8_t, 4>& fields) {
  return std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
         std::to_string(fields[2]) + "." + std::to_string(fields[3]);
}

// A field that does not exist, or is not an edit control, reads as empty text instead of failing.
std::string EditText(CQZCommonDlg& dialog, const char* field) {
  auto* edit = dynamic_cast<vp::EditControl*>(dialog.NativeControlByName(field));
  return edit ? edit->text() : std::string();
}

// The key stored for the network this run switched to, when it switched.
std::string KeyOfTheJoinedNetwork(const CQZCommonDlg& dialog) {
  // Any value but "1" means no switch was made, and the key is then empty.
  if (dialog.ReadJxsIniValue("isQZZCFlag") != "1")
    return "";
  vp::CWlanJoin wlan(dialog.services().wlan);
  return wlan.GetWEPKey(dialog.ReadJxsIniValue("oldAPName"),
                        dialog.ReadJxsIniValue("SelectAPName"));
}

}  // namespace

// --- Every profile page ------------------------------------------------------------------------

ProfilePage::ProfilePage(int mode, ProfileSetup setup)
    : CommonDlgPage(mode),
      m_bAllowSsidEdit(setup.allow_ssid_edit ? 1 : 0),
      m_nFormKind(setup.form_kind),
      m_strEditGroup(std::move(setup.edit_group)),
      m_strEditName(std::move(setup.edit_name)),
      m_vecShownProfiles(std::move(setup.shown_profiles)),
      m_strEnteredKey(std::move(setup.entered_key)) {
  // Goes through SetCurrentProfile, so the group of the profile handed in is not taken over.
  SetCurrentProfile(setup.current);
}

// Opens the store anew for the folder and returns its number of groups, except that a single group
// without profiles counts as 0. Two groups return 2 even if both are empty. The shown rows are
// cleared because they were copied from the store that is being replaced.
int ProfilePage::LoadProfiles(CQZCommonDlg& dialog, const std::string& folder) {
  m_vecShownProfiles.clear();
  m_profileStore.emplace(folder, *dialog.services().secret_box);
  const auto& groups = m_profileStore->groups();
  if (groups.size() == 1 && groups.front().profiles().empty())
    return 0;
  return static_cast<int>(groups.size());
}

// Reports a failed read of the profiles once the dialog is set up. The status is 0 or a negative
// errno value, so it is negated for strerror; -EFBIG gets its own text, which names the size limit
// in whole megabytes.
void ProfilePage::OnInitialised(CQZCommonDlg& dialog) {
  const int status = m_profileStore ? m_profileStore->read_status() : 0;
  if (status == 0)
    return;
  const std::string reason =
      status == -EFBIG ? TranslateText("larger than " +
                                       std::to_string(kMaxProfileFileBytes / (1024 * 1024)) + " MB")
                       : std::strerror(-status);
  std::string text = LoadTranslatedString(kNotReadText);
  // The reason is put in by text replacement, so the translation never serves as a format string.
  // A translation without the placeholder is shown as it is.
  if (const size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, reason);
  dialog.ShowNestedMessage(common_dlg_mode::kError, LoadTranslatedString(kInfoTitle), text);
}

// Takes the first profile of the first group that has one. With no store or no profiles the
// current profile stays unchanged.
void ProfilePage::SelectFirstProfile() {
  if (!m_profileStore)
    return;
  for (const ProfileGroupRecord& group : m_profileStore->groups()) {
    if (!group.profiles().empty()) {
      SetCurrentProfile(group.profiles().front());
      return;
    }
  }
}

void ProfilePage::SetCurrentProfile(const ProfileRecord& profile) {
  // The group is not part of the current profile.
  m_curProfile.ProfileName = profile.ProfileName;
  m_curProfile.SSID = profile.SSID;
  m_curProfile.ServerIP = profile.ServerIP;
  m_curProfile.UserName = profile.UserName;
  m_curProfile.LoginCode = profile.LoginCode;
  m_curProfile.WPAKey = profile.WPAKey;
}

// The typed key is handed out apart from the profile because OpenKeyEditor reads only that key
// from its nested dialog.
void ProfilePage::AddOutcome(CommonDlgOutcome& outcome) const {
  outcome.profile = m_curProfile;
  outcome.entered_key = m_strEnteredKey;
}

void ProfilePage::InitButton(CQZCommonDlg&, CQZButton& key_button, const std::string& name) {
  if (name == "PROFILE_KEY_BUTTON" && m_bAllowSsidEdit != 1)
    key_button.m_nState = SKIN_BUTTON_DISABLED;
}

void ProfilePage::LimitProfileEdit(vp::EditControl& edit, const std::string& name) const {
  LimitLoginFormEdit(edit, name);
  if (name == "PROFILE_AP" && m_bAllowSsidEdit == 0)
    vp::EnableWindow(edit.hwnd(), false);
}

// Returns false for controls of other pages. Handling a button does not mean that the dialog
// closes: save, key OK and connect keep it open when their checks fail.
bool ProfilePage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kProfileExit:
    case button::kProfileCancel:
      OnClose(dialog);
      return true;
    case button::kProfileSkip:
      dialog.EndDialog(vp::IDCANCEL);
      return true;
    case button::kProfileKeyOk:
      ConfirmKeyForm(dialog);
      return true;
    case button::kProfileSave:
      SaveAndClose(dialog);
      return true;
    case button::kProfileKey:
      OpenKeyEditor(dialog);
      return true;
    case button::kProfileAdd:
      // Form kind 2 opens an empty form and 1 a form filled from the selected row. Kind 0, filled
      // from the device and the joined network, is not opened from here.
      OpenProfileEditor(dialog, 2);
      return true;
    case button::kProfileEdit:
      OpenProfileEditor(dialog, 1);
      return true;
    case button::kProfileSubtract:
      DeleteSelectedProfile(dialog);
      return true;
    case button::kProfileManagerOpen:
      OpenProfileManager(dialog);
      return true;
    case button::kProfileConnect:
      ConnectSelectedProfile(dialog);
      return true;
    default:
      return false;
  }
}

void ProfilePage::SaveAndClose(CQZCommonDlg& dialog) {
  if (SaveProfileForm(dialog))
    dialog.EndDialog(vp::IDOK);
}

// On a mismatch the form stays open. Otherwise the key goes into the current profile as well, so
// both parts of the outcome agree.
void ProfilePage::ConfirmKeyForm(CQZCommonDlg& dialog) {
  if (!CheckKeyForm(dialog))
    return;
  m_curProfile.WPAKey = m_strEnteredKey;
  dialog.EndDialog(vp::IDOK);
}

// The row is used directly as an index into m_vecShownProfiles, which works because list and
// vector are always filled together in the same order. Without a valid row the dialog stays open.
// The whole record is copied here, including the group that SetCurrentProfile leaves out.
void ProfilePage::ConnectSelectedProfile(CQZCommonDlg& dialog) {
  const int row = dialog.List().GetSelected();
  if (row < 0 || row >= static_cast<int>(m_vecShownProfiles.size()))
    return;
  m_curProfile = m_vecShownProfiles[static_cast<size_t>(row)];
  dialog.EndDialog(vp::IDOK);
}

void ProfilePage::TakeProfileAt(int row) {
  if (row >= 0 && row < static_cast<int>(m_vecShownProfiles.size()))
    m_curProfile = m_vecShownProfiles[static_cast<size_t>(row)];
}

// Builds the setup shared by the nested profile dialogs: the SSID permission and the rows shown
// now. The page always holds a ProfileSetup, which the std::get calls in OpenKeyEditor and
// OpenProfileEditor depend on. They add the form kind, the edited record or the key themselves.
CommonDlgSetup ProfilePage::NestedProfileSetup(const CQZCommonDlg& dialog, int mode) const {
  CommonDlgSetup setup = dialog.NestedSetup(mode);
  ProfileSetup profiles;
  profiles.allow_ssid_edit = m_bAllowSsidEdit == 1;
  profiles.shown_profiles = m_vecShownProfiles;
  setup.page = std::move(profiles);
  return setup;
}

// --- The group filter --------------------------------------------------------------------------

std::string ProfilePage::GroupFilterText(CQZCommonDlg& dialog) const {
  // No selection gives empty text, which callers then handle like a group name.
  const vp::ComboBox& combo = dialog.GroupCombo();
  const int entry = combo.GetCurSel();
  return entry < 0 ? std::string() : combo.GetLBText(entry);
}

void ProfilePage::OnGroupChanged(CQZCommonDlg& dialog) {
  const std::string group = GroupFilterText(dialog);
  if (group == kAllProfilesText)
    ShowAllProfiles(dialog);
  else
    ShowGroupProfiles(dialog, group);
}

// Entry 0 is the entry for all profiles. Groups without profiles are left out, so an entry's index
// is not the index of its group in the store. The refill drops the selection, and callers have to
// choose an entry afterwards.
void ProfilePage::FillGroupFilterCombo(CQZCommonDlg& dialog) {
  vp::ComboBox& combo = dialog.GroupCombo();
  combo.ResetContent();
  combo.AddString(kAllProfilesText);
  if (!m_profileStore)
    return;
  for (const ProfileGroupRecord& group : m_profileStore->groups()) {
    if (!group.profiles().empty())
      combo.AddString(group.name());
  }
}

// Fills list and vector side by side, so that row n is element n. With two profiles in the first
// group and three in the second, row 3 is the second profile of the second group.
// DeleteSelectedProfile walks the store in this same order to find a row again, so the two must
// change together.
void ProfilePage::ShowAllProfiles(CQZCommonDlg& dialog) {
  vp::ListView& list = dialog.List();
  list.DeleteAllItems();
  m_vecShownProfiles.clear();
  if (!m_profileStore)
    return;
  for (const ProfileGroupRecord& group : m_profileStore->groups()) {
    for (const ProfileRecord& profile : group.profiles()) {
      m_vecShownProfiles.push_back(profile);
      list.InsertItem(list.GetItemCount(), profile.ProfileName);
    }
  }
}

// Does not stop at the first match: groups that share the name are shown as one list.
void ProfilePage::ShowGroupProfiles(CQZCommonDlg& dialog, const std::string& group_name) {
  vp::ListView& list = dialog.List();
  list.DeleteAllItems();
  m_vecShownProfiles.clear();
  if (!m_profileStore)
    return;
  for (const ProfileGroupRecord& group : m_profileStore->groups()) {
    if (group.name() != group_name)
      continue;
    for (const ProfileRecord& profile : group.profiles()) {
      list.InsertItem(list.GetItemCount(), profile.ProfileName);
      m_vecShownProfiles.push_back(profile);
    }
  }
}

void ProfilePage::ShowEveryProfile(CQZCommonDlg& dialog) {
  ShowAllProfiles(dialog);
  FillGroupFilterCombo(dialog);
  dialog.GroupCombo().SetCurSel(0);
}

// Shows the profiles of `group` (a group that has profiles) with its combo entry chosen by name,
// or every profile with entry 0.
void ProfilePage::ShowProfilesOf(CQZCommonDlg& dialog, const std::string& group) {
  // The store is used without a check here, so callers must have made sure that it exists.
  const auto& groups = m_profileStore->groups();
  const bool listed = std::any_of(groups.begin(), groups.end(), [&](const ProfileGroupRecord& g) {
    return g.name() == group && !g.profiles().empty();
  });
  if (!listed) {
    ShowEveryProfile(dialog);
    return;
  }
  ShowGroupProfiles(dialog, group);
  // By name: a group without profiles has no entry, so a store index would point elsewhere.
  if (dialog.GroupCombo().SelectString(group) < 0) {
    // The combo may have been filled before the group got its first profile. After a refill the
    // entry exists, since the group was just found to have profiles.
    FillGroupFilterCombo(dialog);
    dialog.GroupCombo().SelectString(group);
  }
}

void ProfilePage::ReshowProfiles(CQZCommonDlg& dialog, const std::string& group) {
  if (!m_profileStore)
    return;
  // The nested dialog saved through the store of its own page, so this page has to read the file
  // again to see the change. If the chosen group has no profiles left, ShowProfilesOf falls back
  // to all of them.
  m_profileStore->Load();
  if (group == kAllProfilesText) {
    ShowEveryProfile(dialog);
    return;
  }
  FillGroupFilterCombo(dialog);
  ShowProfilesOf(dialog, group);
}

// --- Deleting and the nested editors -----------------------------------------------------------

void ProfilePage::SaveAndReloadProfiles() {
  // A failed save leaves the file as it was; the reload then shows what it still holds.
  m_profileStore->Save();
  m_profileStore->Load();
}

// Deletes the selected row in one of two ways. With all profiles shown, a name alone could fit
// several groups, so the row number is traced back to its group and name. With one group shown,
// the group is known and the row's text is enough.
void ProfilePage::DeleteSelectedProfile(CQZCommonDlg& dialog) {
  const int row = dialog.List().GetSelected();
  if (row < 0 || !m_profileStore)
    return;
  ProfileStore& store = *m_profileStore;
  const std::string group = GroupFilterText(dialog);
  if (group == kAllProfilesText) {
    int index = 0;
    std::string group_name, profile_name;
    for (const ProfileGroupRecord& g : store.groups()) {
      for (const ProfileRecord& p : g.profiles()) {
        // The count goes on after the match, so it ends as the total number of profiles. For row 3
        // and groups of two and three profiles, the match is the second profile of the second
        // group and the count ends at 5.
        if (index++ == row) {
          group_name = g.name();
          profile_name = p.ProfileName;
        }
      }
    }
    // The row lies beyond the last profile in the store, so no names were found and nothing may be
    // deleted.
    if (index <= row)
      return;
    store.DeleteProfile(group_name, profile_name);
    SaveAndReloadProfiles();
    // A group that lost its last profile leaves the filter.
    ShowEveryProfile(dialog);
    return;
  }
  const std::string profile_name = dialog.List().GetItemText(row, 0);
  const auto& groups = store.groups();
  // One pass is made for each group of this name, normally one. They are counted before the loop
  // because every pass changes the store and loads it again.
  const auto holding = std::count_if(
      groups.begin(), groups.end(), [&](const ProfileGroupRecord& g) { return g.name() == group; });
  for (long i = 0; i < holding; ++i) {
    store.DeleteProfile(group, profile_name);
    SaveAndReloadProfiles();
  }
  ShowProfilesOf(dialog, group);
}

void ProfilePage::OpenKeyEditor(CQZCommonDlg& dialog) {
  CommonDlgSetup editor = NestedProfileSetup(dialog, common_dlg_mode::kProfileKey);
  // After a switch this run made, the editor starts with the key stored for that network.
  std::get<ProfileSetup>(editor.page).entered_key = KeyOfTheJoinedNetwork(dialog);
  // The typed key goes only into the current profile. It reaches the file when the form itself is
  // saved, through ReadProfileForm; cancelling the editor keeps the earlier key.
  const CommonDlgOutcome typed = dialog.RunNested(editor);
  if (typed.result == vp::IDOK)
    m_curProfile.WPAKey = typed.entered_key;
}

// Editing needs a valid row, adding does not. The filter text is read before the nested dialog
// runs, so that the same group can be shown again afterwards.
void ProfilePage::OpenProfileEditor(CQZCommonDlg& dialog, int form_kind) {
  const int row = dialog.List().GetSelected();
  const bool on_selected = form_kind == 1;
  if (on_selected && (row < 0 || row >= static_cast<int>(m_vecShownProfiles.size())))
    return;
  const std::string group = GroupFilterText(dialog);
  CommonDlgSetup editor = NestedProfileSetup(dialog, common_dlg_mode::kProfileForm);
  auto& profile_setup = std::get<ProfileSetup>(editor.page);
  profile_setup.form_kind = form_kind;
  if (on_selected) {
    const ProfileRecord& profile = m_vecShownProfiles[static_cast<size_t>(row)];
    // Group and name tell the form which record to remove when the profile is saved under another
    // name or group. When adding they stay unset, and SaveProfileForm then removes nothing.
    profile_setup.edit_group = profile.ProfileGroup;
    profile_setup.edit_name = profile.ProfileName;
    profile_setup.current = profile;
  }
  if (dialog.RunNested(editor).result == vp::IDOK)
    ReshowProfiles(dialog, group);
}

void ProfilePage::OpenProfileManager(CQZCommonDlg& dialog) {
  const std::string group = GroupFilterText(dialog);
  if (dialog.RunNested(NestedProfileSetup(dialog, common_dlg_mode::kProfileManager)).result ==
      vp::IDOK)
    ReshowProfiles(dialog, group);
}

// --- The profile form --------------------------------------------------------------------------

void ProfilePage::FillProfileForm(CQZCommonDlg& dialog) {
  // Kind 0 describes the present connection, so its key comes from the joined network and replaces
  // the one in the setup. The key has no field on this form; it travels in m_curProfile.
  if (m_nFormKind == 0) {
    const std::string key = KeyOfTheJoinedNetwork(dialog);
    m_strEnteredKey = key;
    m_curProfile.WPAKey = key;
  }
  std::string name, ssid, user, code;
  // Starts as all zeros, which is what the address control gets if the kind is neither 0 nor 1 or
  // the stored address cannot be parsed.
  std::array<uint8_t, 4> address{};
  const CommonDlgDevice* device = dialog.device();
  switch (m_nFormKind) {
    case 0: {
      name = dialog.GetDeviceNameText();
      ssid =
          dialog.ReadJxsIniValue("isQZZCFlag") == "1" ? dialog.ReadJxsIniValue("SelectAPName") : "";
      address = AddressOctets(device ? device->ReceiverIp() : 0);
      user = device ? device->UserName() : "";
      // Without a device, or with one that has no user name, the dialog's initial user name is
      // offered.
      if (user.empty())
        user = dialog.InitialUserName();
      code = device ? device->LoginCode() : "";
      break;
    }
    case 1: {
      name = m_curProfile.ProfileName;
      ssid = m_curProfile.SSID;
      if (const auto parsed = vp::ParseIpv4(m_curProfile.ServerIP))
        address = AddressOctets(*parsed);
      user = m_curProfile.UserName;
      // The built-in code is not shown to the user; the placeholder stands for it until the form
      // is read back.
      code = m_curProfile.LoginCode == dialog.BuiltInLoginCode() ? kHiddenLoginCode
                                                                 : m_curProfile.LoginCode;
      break;
    }
    default:
      break;
  }
  auto set_edit = [&dialog](const char* field, const std::string& text) {
    if (auto* edit = dynamic_cast<vp::EditControl*>(dialog.NativeControlByName(field)))
      edit->SetText(text);
  };
  set_edit("PROFILE_SSID", name);
  set_edit("PROFILE_AP", ssid);
  set_edit("PROFILE_USERNAME", user);
  set_edit("PROFILE_LOGINCODE", code);
  // The shared address control is filled only if it is the one registered under this name in the
  // current layout.
  if (dialog.NativeControlByName("PROFILE_IPADDRESS") == &dialog.IpControl())
    dialog.IpControl().SetAddress(address);
}

void ProfilePage::FillGroupCombo(CQZCommonDlg& dialog) {
  // Has to come first, since the loop below reads the store without checking that it exists.
  dialog.LoadProfileList();
  vp::ComboBox& combo = dialog.EditCombo();
  combo.ResetContent();
  combo.AddString(kBaseGroupText);
  for (const std::string& group : m_profileStore->group_names()) {
    // The base group was already added as entry 0, whether or not the store has it; adding it
    // again would list it twice.
    if (group != kBaseGroupText)
      combo.AddString(group);
  }
  // An edited group that has no entry falls back to the base group.
  if (combo.SelectString(m_strEditGroup) < 0)
    combo.SetCurSel(0);
}

// Collects the fields into a record without judging them. The number of filled address fields is
// returned separately because the address text cannot show a blank: a missing last field would
// look like a typed 0. Without an address control the count is 0 and the address is empty, and
// SaveProfileForm refuses both.
ProfileRecord ProfilePage::ReadProfileForm(CQZCommonDlg& dialog, int* filled_address_fields) const {
  ProfileRecord form;
  *filled_address_fields = 0;
  form.ProfileName = EditText(dialog, "PROFILE_SSID");
  form.ProfileGroup = dialog.EditCombo().GetText();
  form.SSID = EditText(dialog, "PROFILE_AP");
  if (dialog.NativeControlByName("PROFILE_IPADDRESS") == &dialog.IpControl()) {
    std::array<uint8_t, 4> fields{};
    *filled_address_fields = dialog.IpControl().GetAddress(fields);
    form.ServerIP = AddressText(fields);
  }
  form.UserName = EditText(dialog, "PROFILE_USERNAME");
  form.LoginCode = EditText(dialog, "PROFILE_LOGINCODE");
  if (form.LoginCode == kHiddenLoginCode)
    form.LoginCode = dialog.BuiltInLoginCode();
  form.WPAKey = m_curProfile.WPAKey;
  return form;
}

// Saves the form as a replacement, as a new profile in an existing group, or as a new profile in a
// new group. Returns true only once the file is written; on false the form stays open for another
// try. The question about replacing comes before the check for empty fields, so a user may confirm
// it and still be told that a field is missing.
bool ProfilePage::SaveProfileForm(CQZCommonDlg& dialog) {
  if (!m_profileStore)
    return false;
  ProfileStore& store = *m_profileStore;
  int filled = 0;
  const ProfileRecord form = ReadProfileForm(dialog, &filled);
  const std::string& group = form.ProfileGroup;
  bool group_exists = false;
  bool name_exists = false;
  for (const ProfileGroupRecord& g : store.groups()) {
    if (g.name() != group)
      continue;
    group_exists = true;
    for (const ProfileRecord& p : g.profiles())
      name_exists = name_exists || p.ProfileName == form.ProfileName;
    break;
  }
  if (group_exists && name_exists) {
    std::string question = LoadTranslatedString(kReplaceText);
    // Cuts the placeholder off the front of the question and puts the profile name there. For
    // "Home", "%s already existed, ..." becomes "Home already existed, ...". A text without a
    // blank is appended whole.
    const size_t blank = question.find(' ');
    if (blank != std::string::npos)
      question = question.substr(blank);
    CommonDlgSetup ask = dialog.NestedSetup(common_dlg_mode::kReplaceQuestion);
    ask.page = MessageSetup{LoadTranslatedString(kInfoTitle), form.ProfileName + question};
    // Only the OK button of the question gives 1. Cancel and Exit give other answers, and the form
    // stays open with its fields unchanged.
    if (dialog.RunNested(ask).answer != 1)
      return false;
  }
  // All four address fields must be filled and not all be zero. The SSID, the login code and the
  // key may be empty.
  if (form.ProfileName.empty() || form.ServerIP.empty() || form.ServerIP == "0.0.0.0" ||
      filled != 4 || group.empty() || form.UserName.empty()) {
    dialog.ShowNestedMessage(common_dlg_mode::kError, LoadTranslatedString(kInfoTitle),
                             LoadTranslatedString(kEmptyFieldsText));
    return false;
  }
  int status = 0;
  // After a failure further saves do nothing, so the first error is kept for the check at the end.
  auto save = [&] {
    if (status == 0)
      status = store.Save();
  };
  if (group_exists && name_exists) {
    for (ProfileGroupRecord& g : store.groups()) {
      if (g.name() == group) {
        g.Replace(form.ProfileName, form);
        break;
      }
    }
    save();
  } else if (group_exists) {
    store.AddProfile(group, form);
    save();
    // The old record is removed only after the new one has been written. If that first save fails,
    // the edited profile is still in the file. An empty edit group means that a profile was added,
    // not edited.
    if (!m_strEditGroup.empty() && status == 0) {
      store.DeleteProfile(m_strEditGroup, m_strEditName);
      save();
    }
  } else {
    // The group must exist before a profile can be put into it by name.
    store.AddGroup(group);
    store.AddProfile(group, form);
    save();
    if (!m_strEditGroup.empty() && status == 0) {
      // The edited profile leaves its old group under its old name.
      store.DeleteProfile(m_strEditGroup, m_strEditName);
      save();
    }
  }
  if (status != 0) {
    // The file is as it was; so is the store once read again.
    store.Load();
    dialog.ShowNestedMessage(common_dlg_mode::kError, LoadTranslatedString(kInfoTitle),
                             LoadTranslatedString(kNotSavedText));
    return false;
  }
  return true;
}

void ProfileFormPage::InitEdit(CQZCommonDlg&, vp::EditControl& edit, const std::string& name) {
  LimitProfileEdit(edit, name);
}

void ProfileFormPage::OnComboShown(CQZCommonDlg& dialog) {
  FillGroupCombo(dialog);
}

// The fields are found by name, so they can be filled only once the elements have been created.
void ProfileFormPage::OnElementsCreated(CQZCommonDlg& dialog) {
  FillProfileForm(dialog);
}

void ProfileFormPage::OnShown(CQZCommonDlg& dialog) {
  if (vp::EditControl* name = dialog.Edit(id::kProfileNameEdit))
    vp::SetFocus(name->hwnd());
}

std::span<const int> ProfileFormPage::TabOrder() const {
  return kProfileFormTabOrder;
}

// Same path as the Save button: if saving fails, the form stays open.
void ProfileFormPage::OnEnter(CQZCommonDlg& dialog) {
  SaveAndClose(dialog);
}

// --- The key form ------------------------------------------------------------------------------

void ProfilePage::FillKeyForm(CQZCommonDlg& dialog) {
  // Both fields get the same key, so confirming the form without typing passes CheckKeyForm.
  for (const char* field : {"PROFILE_KEY", "PROFILE_KEYCHECK"}) {
    if (auto* edit = dynamic_cast<vp::EditControl*>(dialog.NativeControlByName(field)))
      edit->SetText(m_strEnteredKey);
  }
}

// The entered key changes only when both fields agree; a mismatch beeps and leaves it as it was.
// Two empty fields agree too, so an empty key is accepted.
bool ProfilePage::CheckKeyForm(CQZCommonDlg& dialog) {
  const std::string key = EditText(dialog, "PROFILE_KEY");
  if (key != EditText(dialog, "PROFILE_KEYCHECK")) {
    vp::Beep(kKeyMismatchBeepHz, kKeyMismatchBeepMs);
    return false;
  }
  m_strEnteredKey = key;
  return true;
}

void ProfileKeyPage::InitEdit(CQZCommonDlg&, vp::EditControl& edit, const std::string& name) {
  if (name == "PROFILE_KEY" || name == "PROFILE_KEYCHECK")
    edit.SetPasswordChar('*');
}

void ProfileKeyPage::OnElementsCreated(CQZCommonDlg& dialog) {
  FillKeyForm(dialog);
}

void ProfileKeyPage::OnEnter(CQZCommonDlg& dialog) {
  ConfirmKeyForm(dialog);
}

// --- The profile lists -------------------------------------------------------------------------

int ProfileListPage::LayoutSize(CQZCommonDlg& dialog) {
  return dialog.GetLayoutSize();
}

// The profiles are loaded first because both the group filter and the list are filled from the
// store. Entry 0 is chosen to match the unfiltered list shown next.
void ProfileListPage::FillList(CQZCommonDlg& dialog) {
  dialog.LoadProfileList();
  dialog.List().InsertColumn(0, LoadTranslatedString(kProfileColumnTitle), kProfileColumnWidth);
  FillGroupFilterCombo(dialog);
  dialog.GroupCombo().SetCurSel(0);
  ShowAllProfiles(dialog);
  FitProfileListHeight(dialog);
}

void ProfileListPage::FitProfileListHeight(CQZCommonDlg& dialog) {
  if (!IsVistaFamily(velmora::base::GetOSVersionCodeSilent()))
    return;
  const int size = dialog.GetLayoutSize();
  // Only even sizes from 2 to 20 have a height here: 69 for size 2, then 40 more for each step of
  // two, so 109 for size 4 and 429 for size 20. Any other size leaves the list as the layout
  // placed it.
  if (size < 2 || size > 20 || size % 2 != 0)
    return;
  vp::MoveWindow(dialog.List().hwnd(),
                 vp::Rect::FromXywh(kVistaListPlace.left, kVistaListPlace.top,
                                    kVistaListPlace.Width(), 69 + 20 * (size - 2)),
                 true);
}

void ProfileListPage::InitEdit(CQZCommonDlg&, vp::EditControl& edit, const std::string& name) {
  if (mode() == common_dlg_mode::kProfileConnect)
    LimitProfileEdit(edit, name);
}

// In the connect list Enter acts like the Connect button and does nothing without a selected row.
// The manager list keeps the default.
void ProfileListPage::OnEnter(CQZCommonDlg& dialog) {
  if (mode() == common_dlg_mode::kProfileConnect) {
    ConnectSelectedProfile(dialog);
    return;
  }
  CommonDlgPage::OnEnter(dialog);
}

// Connect follows the selection: a click that leaves no row selected disables the button again.
// ConnectSelectedProfile still checks the row itself, because Enter reaches it without the button.
void ProfileListPage::OnListClick(CQZCommonDlg& dialog) {
  if (mode() != common_dlg_mode::kProfileConnect)
    return;
  const bool selected = dialog.List().GetSelected() >= 0;
  for (CQZin* element : dialog.m_vecChildren) {
    if (element->m_nCtrlID != button::kProfileConnect)
      continue;
    if (auto* connect = dynamic_cast<CQZButton*>(element))
      connect->SetState(selected ? SKIN_BUTTON_NORMAL : SKIN_BUTTON_DISABLED);
  }
}

void ProfileListPage::OnListDblClk(CQZCommonDlg& dialog, int row) {
  // The row's profile is taken before the default handling runs, so it is already the current
  // profile if that handling ends the dialog.
  if (mode() == common_dlg_mode::kProfileConnect)
    TakeProfileAt(row);
  CommonDlgPage::OnListDblClk(dialog, row);
}

}  // namespace velmora::dialogs
