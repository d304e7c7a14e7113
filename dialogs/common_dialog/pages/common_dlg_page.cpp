// The page every mode starts from, and the one place where a mode picks its page.
#include "dialogs/common_dialog/pages/common_dlg_page.h"

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/common_dialog/pages/access_point_page.h"
#include "dialogs/common_dialog/pages/login_page.h"
#include "dialogs/common_dialog/pages/message_page.h"
#include "dialogs/common_dialog/pages/profile_page.h"
#include "dialogs/common_dialog/pages/receiver_browser_page.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog_support.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace mode = common_dlg_mode;

// Pages whose Enter means OK override this, as the list, key and login pages do.
void CommonDlgPage::OnEnter(CQZCommonDlg& dialog) {
  // The yes/no openers read the answer, not the modal result.
  m_nAnswer = 1;
  dialog.EndDialog(vp::IDCANCEL);
}

// Leaves the answer at 0: a double click on row 3 ends with IDOK and selection 3, so a list's
// opener goes by the result and the row.
void CommonDlgPage::OnListDblClk(CQZCommonDlg& dialog, int row) {
  m_nSelected = row;
  dialog.EndDialog(vp::IDOK);
}

// Not virtual, so that closing the window means the same on each page; pages also call it from
// their own exit buttons. The selection is left as it was.
void CommonDlgPage::OnClose(CQZCommonDlg& dialog) {
  m_nAnswer = 2;
  dialog.EndDialog(vp::IDCANCEL);
}

// Fills the shared fields first and then lets the page add its own, so AddOutcome must leave the
// answer and the row alone unless it means to replace them. The result stays -1 here, because the
// page does not know it.
CommonDlgOutcome CommonDlgPage::Outcome() const {
  CommonDlgOutcome outcome;
  outcome.answer = m_nAnswer;
  outcome.selected = m_nSelected;
  AddOutcome(outcome);
  return outcome;
}

void CommonDlgPage::CloseWithSelectedRow(CQZCommonDlg& dialog) {
  m_nSelected = dialog.List().GetSelected();
  // Without a row the dialog stays open, but the selection is now -1 and stays so if the user then
  // cancels.
  if (m_nSelected >= 0)
    dialog.EndDialog(vp::IDOK);
}

// Goes by the layout's field name, so one call serves both forms; an edit with another name keeps
// the limit it had.
void LimitLoginFormEdit(vp::EditControl& edit, const std::string& name) {
  if (name == "PROFILE_AP" || name == "PROFILE_SSID")
    edit.SetLimitText(32);
  if (name == "LOGIN_CODE" || name == "PROFILE_LOGINCODE")
    edit.SetLimitText(4);
  if (name == "USER_NAME" || name == "PROFILE_USERNAME")
    edit.SetLimitText(12);
}

// Takes the setup by value because PageSetupOf moves the family's part out of it into the page. A
// setup of another family is not an error: the page then starts from defaults.
std::unique_ptr<CommonDlgPage> MakeCommonDlgPage(int m, CommonDlgPageSetup setup) {
  // Modes 8 to 12, mode 11 among them though it has no layout of its own.
  if (IsCommonDlgMessageMode(m))
    return std::make_unique<MessagePage>(m, PageSetupOf<MessageSetup>(setup));
  // Message modes were handled above, so a case for one of them here would never be reached.
  switch (m) {
    case mode::kAccessPoints:
      return std::make_unique<AccessPointListPage>(m, PageSetupOf<AccessPointListSetup>(setup));
    case mode::kNetworkSecurity:
      return std::make_unique<AccessPointKeyPage>(m, PageSetupOf<AccessPointKeySetup>(setup));
    case mode::kServerList:
      return std::make_unique<ServerListPage>(m, PageSetupOf<ServerListSetup>(setup));
    case mode::kLogin:
      return std::make_unique<LoginPage>(m, PageSetupOf<LoginSetup>(setup));
    case mode::kProfileForm:
      return std::make_unique<ProfileFormPage>(m, PageSetupOf<ProfileSetup>(setup));
    case mode::kProfileKey:
      return std::make_unique<ProfileKeyPage>(m, PageSetupOf<ProfileSetup>(setup));
    case mode::kProfileManager:
    case mode::kProfileConnect:
      // Two modes share this class; mode() still tells them apart.
      return std::make_unique<ProfileListPage>(m, PageSetupOf<ProfileSetup>(setup));
    case mode::kAbout:
      return std::make_unique<AboutPage>(m);
    case mode::kReconnecting:
      return std::make_unique<ReconnectNoticePage>(m, PageSetupOf<ReconnectNoticeSetup>(setup));
    case mode::kAudioOn:
    case mode::kAudioOff:
    case mode::kDetectVac:
    case mode::kInfo:
      return std::make_unique<NoticePage>(m);
    case mode::kReceiverPage:
      return std::make_unique<ReceiverBrowserPage>(m, PageSetupOf<ReceiverPageSetup>(setup));
    default:
      // An unlisted mode still gets a working page: Enter answers 1, closing answers 2, and its
      // buttons are left to the shell.
      return std::make_unique<CommonDlgPage>(m);
  }
}

}  // namespace velmora::dialogs
