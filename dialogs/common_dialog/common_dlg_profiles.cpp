// The profile form, the key form and the profile lists of the common dialog.
#include <errno.h>

#include <array>
#include <cstring>

#include "base/system_info/os_version_code.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/layout/layout_tables.h"
#include "dialogs/profile_store/profile_file.h"
#include "i18n/translation.h"
#include "platform/net/ipv4.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;
using velmora::i18n::LoadTranslatedString;
using velmora::i18n::TranslateText;

namespace {

constexpr int kInfoTitle = 65291;        // "Info"
constexpr int kEmptyFieldsText = 65312;  // "Profile Name, Server IP and User Name can't be empty!"
constexpr int kReplaceText = 65314;      // "%s already existed, do you want to replace it?"
constexpr int kNotSavedText = 65501;     // "The profile could not be saved."
constexpr int kNotReadText = 65505;      // "The profiles could not be read; ... as it is: %s"
// Shown in place of the built-in login code. FillProfileForm puts it into the field and
// ReadProfileForm turns it back, so both must use the same text.
constexpr const char* kHiddenLoginCode = "****";
constexpr int kKeyMismatchBeepHz = 600;
constexpr int kKeyMismatchBeepMs = 100;

// The list of the profile lists on the Vista family: x, y, width, and height by SIZE.
constexpr vp::Rect kVistaListPlace{35, 87, 35 + 280, 0};

std::string AddressText(const std::array<uint8_t, 4>& fields) {
  return std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
         std::to_string(fields[2]) + "." + std::to_string(fields[3]);
}

}  // namespace

// Reads the store anew and returns its number of groups, or 0 when the single group is empty. The
// shown profiles are cleared as well, because they were copied from the old store.
int CQZCommonDlg::LoadProfileList() {
  const std::string folder = ResolveDataFolder();
  m_vecShownProfiles.clear();
  m_profileStore = ProfileStore(folder, Box());
  const auto& groups = m_profileStore.groups();
  if (groups.size() == 1 && groups.front().profiles().empty())
    return 0;
  return static_cast<int>(groups.size());
}

// Speaks up in the three profile modes and stays quiet in the others. The read status is 0 or a
// negative errno value, hence the sign change for strerror; a file over the size limit gets its
// own wording with the limit in megabytes.
void CQZCommonDlg::ReportUnreadableProfiles() {
  const int status = m_profileStore.read_status();
  if (status == 0 ||
      (m_nMode != common_dlg_mode::kProfileForm && m_nMode != common_dlg_mode::kProfileManager &&
       m_nMode != common_dlg_mode::kProfileConnect))
    return;
  const std::string reason =
      status == -EFBIG
          ? TranslateText("larger than " +
                          std::to_string(velmora::dialogs::kMaxProfileFileBytes / (1024 * 1024)) +
                          " MB")
          : std::strerror(-status);
  std::string text = LoadTranslatedString(kNotReadText);
  // The placeholder is replaced by hand, so a translation without it is shown unchanged and merely
  // lacks the reason.
  if (const size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, reason);
  ShowNestedMessage(common_dlg_mode::kError, LoadTranslatedString(kInfoTitle), text);
}

// Fills the form by m_nFormKind: 0 takes the device's data, 1 the current profile, and other kinds
// leave the fields blank. Returns false, changing nothing, outside mode 7.
bool CQZCommonDlg::FillProfileForm() {
  if (m_nMode != common_dlg_mode::kProfileForm)
    return false;
  const bool from_selected_ap = ReadJxsIniValue("isQZZCFlag") == "1";
  if (m_nFormKind == 0) {
    std::string key;
    if (from_selected_ap) {
      vp::CWlanJoin wlan(services_.wlan);
      key = wlan.GetWEPKey(ReadJxsIniValue("oldAPName"), ReadJxsIniValue("SelectAPName"));
    }
    // The key goes to two places: the key form shows m_strEnteredKey, and ReadProfileForm takes
    // the key from m_curProfile. Without a selected access point both become empty. Kind 1 skips
    // this and so keeps the key of the profile being edited.
    m_strEnteredKey = key;
    m_curProfile.WPAKey = key;
  }
  std::string name, ssid, user, code;
  std::array<uint8_t, 4> address{};
  switch (m_nFormKind) {
    case 0: {
      name = GetDeviceNameText();
      ssid = from_selected_ap ? ReadJxsIniValue("SelectAPName") : "";
      address = AddressOctets(m_pDevice ? m_pDevice->ReceiverIp() : 0);
      user = m_pDevice ? m_pDevice->UserName() : "";
      if (user.empty())
        user = initial_user_name_;
      code = m_pDevice ? m_pDevice->LoginCode() : "";
      break;
    }
    case 1: {
      name = m_curProfile.ProfileName;
      ssid = m_curProfile.SSID;
      if (const auto parsed = vp::ParseIpv4(m_curProfile.ServerIP))
        address = AddressOctets(*parsed);
      user = m_curProfile.UserName;
      code =
          m_curProfile.LoginCode == BuiltInLoginCode() ? kHiddenLoginCode : m_curProfile.LoginCode;
      break;
    }
    default:
      break;
  }
  // A name that is missing or belongs to another kind of control makes the cast give null, and the
  // field is skipped.
  auto set_edit = [this](const char* field, const std::string& text) {
    if (auto* edit = dynamic_cast<vp::EditControl*>(NativeControlByName(field)))
      edit->SetText(text);
  };
  // The field names differ from their content: PROFILE_SSID holds the profile's name and
  // PROFILE_AP the SSID. ReadProfileForm reads them back the same way, so the two must change
  // together.
  set_edit("PROFILE_SSID", name);
  set_edit("PROFILE_AP", ssid);
  set_edit("PROFILE_USERNAME", user);
  set_edit("PROFILE_LOGINCODE", code);
  if (NativeControlByName("PROFILE_IPADDRESS") == &ip_control_)
    ip_control_.SetAddress(address);
  return true;
}

// Reloads the store first, which also clears the shown profiles. The base group is put on top and
// skipped in the loop, so it appears once even if the store has it too.
void CQZCommonDlg::FillGroupCombo() {
  LoadProfileList();
  vp::ComboBox& combo = m_nMode == common_dlg_mode::kProfileForm ? edit_combo_ : group_combo_;
  combo.ResetContent();
  combo.AddString(kBaseGroupText);
  for (const std::string& group : m_profileStore.group_names()) {
    if (group != kBaseGroupText)
      combo.AddString(group);
  }
  // If the group being edited is not found, the base group at index 0 is selected.
  if (combo.SelectString(m_strEditGroup) < 0)
    combo.SetCurSel(0);
}

// Reads the form without judging it; SaveProfileForm does the checks. The pointer must not be null
// and receives how many address fields are filled, staying 0 when the form has no address box.
ProfileRecord CQZCommonDlg::ReadProfileForm(int* filled_address_fields) {
  ProfileRecord form;
  const std::string group = edit_combo_.GetText();
  *filled_address_fields = 0;
  auto edit_text = [this](const char* field) {
    auto* edit = dynamic_cast<vp::EditControl*>(NativeControlByName(field));
    return edit ? edit->text() : std::string();
  };
  form.ProfileName = edit_text("PROFILE_SSID");
  form.ProfileGroup = group;
  form.SSID = edit_text("PROFILE_AP");
  if (NativeControlByName("PROFILE_IPADDRESS") == &ip_control_) {
    std::array<uint8_t, 4> fields{};
    *filled_address_fields = ip_control_.GetAddress(fields);
    form.ServerIP = AddressText(fields);
  }
  form.UserName = edit_text("PROFILE_USERNAME");
  form.LoginCode = edit_text("PROFILE_LOGINCODE");
  if (form.LoginCode == kHiddenLoginCode)
    form.LoginCode = BuiltInLoginCode();
  // The key has no field on this form and is carried over from the current profile; without this a
  // saved edit would lose it.
  form.WPAKey = m_curProfile.WPAKey;
  return form;
}

// Asks before replacing, then checks the fields, then changes the store and writes it. Returns
// true once everything is written; on false the user has declined or seen a message.
bool CQZCommonDlg::SaveProfileForm() {
  int filled = 0;
  const ProfileRecord form = ReadProfileForm(&filled);
  const std::string& group = form.ProfileGroup;
  bool group_exists = false;
  bool name_exists = false;
  for (const ProfileGroupRecord& g : m_profileStore.groups()) {
    if (g.name() != group)
      continue;
    group_exists = true;
    for (const ProfileRecord& p : g.profiles())
      name_exists = name_exists || p.ProfileName == form.ProfileName;
    break;
  }
  if (group_exists && name_exists) {
    std::string question = LoadTranslatedString(kReplaceText);
    // The text starts with "%s", so it is cut at the first blank and the name put in front: "Home"
    // gives "Home already existed, do you want to replace it?".
    const size_t blank = question.find(' ');
    if (blank != std::string::npos)
      question = question.substr(blank);
    auto ask = MakeNested(common_dlg_mode::kReplaceQuestion);
    ask->m_strMessageTitle = LoadTranslatedString(kInfoTitle);
    ask->m_strMessageText = form.ProfileName + question;
    RunNested(*ask);
    // Any answer but 1 counts as no, and the store is still untouched at this point.
    if (ask->m_nAnswer != 1)
      return false;
  }
  // The address has to be complete: fewer than four filled fields are refused, as is 0.0.0.0. The
  // SSID, login code and key may be empty.
  if (form.ProfileName.empty() || form.ServerIP.empty() || form.ServerIP == "0.0.0.0" ||
      filled != 4 || group.empty() || form.UserName.empty()) {
    ShowNestedMessage(common_dlg_mode::kError, LoadTranslatedString(kInfoTitle),
                      LoadTranslatedString(kEmptyFieldsText));
    return false;
  }
  int status = 0;
  // Writes nothing once a save has failed, so status keeps the first error.
  auto save = [&] {
    if (status == 0)
      status = m_profileStore.Save();
  };
  if (group_exists && name_exists) {
    for (ProfileGroupRecord& g : m_profileStore.groups()) {
      if (g.name() == group) {
        g.Replace(form.ProfileName, form);
        break;
      }
    }
    save();
  } else if (group_exists) {
    m_profileStore.AddProfile(group, form);
    save();
    // An empty m_strEditGroup means a new profile, with no old one to remove. When editing, the
    // new entry is written before the old one is deleted, so a failure of the first write does not
    // cost the user the old profile.
    if (!m_strEditGroup.empty() && status == 0) {
      m_profileStore.DeleteProfile(m_strEditGroup, m_strEditName);
      save();
    }
  } else {
    m_profileStore.AddGroup(group);
    m_profileStore.AddProfile(group, form);
    save();
    if (!m_strEditGroup.empty() && status == 0) {
      // The edited profile leaves its old group under its old name.
      m_profileStore.DeleteProfile(m_strEditGroup, m_strEditName);
      save();
    }
  }
  if (status != 0) {
    // The file is as it was; so is the store once read again.
    m_profileStore.Load();
    ShowNestedMessage(common_dlg_mode::kError, LoadTranslatedString(kInfoTitle),
                      LoadTranslatedString(kNotSavedText));
    return false;
  }
  return true;
}

// Both fields get the same key, so a form left unchanged passes CheckKeyForm.
void CQZCommonDlg::FillKeyForm() {
  for (const char* field : {"PROFILE_KEY", "PROFILE_KEYCHECK"}) {
    if (auto* edit = dynamic_cast<vp::EditControl*>(NativeControlByName(field)))
      edit->SetText(m_strEnteredKey);
  }
}

// Accepts the key when both fields agree, two empty ones included. On a mismatch it beeps and
// m_strEnteredKey keeps its earlier value.
bool CQZCommonDlg::CheckKeyForm() {
  auto text = [this](const char* field) {
    auto* edit = dynamic_cast<vp::EditControl*>(NativeControlByName(field));
    return edit ? edit->text() : std::string();
  };
  const std::string key = text("PROFILE_KEY");
  if (key != text("PROFILE_KEYCHECK")) {
    vp::Beep(kKeyMismatchBeepHz, kKeyMismatchBeepMs);
    return false;
  }
  m_strEnteredKey = key;
  return true;
}

// Sizes the list on the Vista family; other systems and layout sizes that are odd or outside 2 to
// 20 keep the place from the layout table. Size 2 gives a height of 69 and size 20 gives 69 + 360
// = 429. Each step adds 40, just as the window height does.
void CQZCommonDlg::FitProfileListHeight() {
  if (!IsVistaFamily(velmora::base::GetOSVersionCodeSilent()))
    return;
  const int size = GetLayoutSize();
  if (size < 2 || size > 20 || size % 2 != 0)
    return;
  vp::MoveWindow(list_.hwnd(),
                 vp::Rect::FromXywh(kVistaListPlace.left, kVistaListPlace.top,
                                    kVistaListPlace.Width(), 69 + 20 * (size - 2)),
                 true);
}

// Fills list and m_vecShownProfiles in step, so row n belongs to entry n. Code that changes one
// has to change the other in the same order.
void CQZCommonDlg::ShowAllProfiles() {
  list_.DeleteAllItems();
  m_vecShownProfiles.clear();
  for (const ProfileGroupRecord& group : m_profileStore.groups()) {
    for (const ProfileRecord& profile : group.profiles()) {
      m_vecShownProfiles.push_back(profile);
      list_.InsertItem(list_.GetItemCount(), profile.ProfileName);
    }
  }
}

// Replaces the entries behind the rows but not the rows themselves; the caller has to keep the
// list in the same order.
void CQZCommonDlg::SetShownProfiles(const std::vector<ProfileRecord>& profiles) {
  m_vecShownProfiles = profiles;
}

// Copies six fields and leaves ProfileGroup of the current profile as it was. The result is true
// in every case.
bool CQZCommonDlg::SetCurrentProfile(const ProfileRecord& profile) {
  m_curProfile.ProfileName = profile.ProfileName;
  m_curProfile.SSID = profile.SSID;
  m_curProfile.ServerIP = profile.ServerIP;
  m_curProfile.UserName = profile.UserName;
  m_curProfile.LoginCode = profile.LoginCode;
  m_curProfile.WPAKey = profile.WPAKey;
  return true;
}

// The counterpart of SetCurrentProfile, with the same six fields; ProfileGroup in out keeps what
// the caller had there.
void CQZCommonDlg::GetCurrentProfile(ProfileRecord& out) const {
  out.ProfileName = m_curProfile.ProfileName;
  out.SSID = m_curProfile.SSID;
  out.ServerIP = m_curProfile.ServerIP;
  out.UserName = m_curProfile.UserName;
  out.LoginCode = m_curProfile.LoginCode;
  out.WPAKey = m_curProfile.WPAKey;
}

// Groups without profiles are left out, so a choice here does not lead to an empty list. No entry
// is selected; that is left to the caller.
void CQZCommonDlg::FillGroupFilterCombo() {
  group_combo_.ResetContent();
  group_combo_.AddString(kAllProfilesText);
  for (const ProfileGroupRecord& group : m_profileStore.groups()) {
    if (!group.profiles().empty())
      group_combo_.AddString(group.name());
  }
}

// An unknown name leaves list and entries empty. The text for all profiles gets no special
// treatment here; ShowAllProfiles serves that choice.
void CQZCommonDlg::ShowGroupProfiles(const std::string& group_name) {
  list_.DeleteAllItems();
  m_vecShownProfiles.clear();
  for (const ProfileGroupRecord& group : m_profileStore.groups()) {
    if (group.name() != group_name)
      continue;
    for (const ProfileRecord& profile : group.profiles()) {
      list_.InsertItem(list_.GetItemCount(), profile.ProfileName);
      m_vecShownProfiles.push_back(profile);
    }
  }
}

// Takes the first profile of the first group that has one. With an empty store the current profile
// stays as it was.
void CQZCommonDlg::SelectFirstProfile() {
  for (const ProfileGroupRecord& group : m_profileStore.groups()) {
    if (!group.profiles().empty()) {
      SetCurrentProfile(group.profiles().front());
      return;
    }
  }
}

}  // namespace velmora::dialogs
