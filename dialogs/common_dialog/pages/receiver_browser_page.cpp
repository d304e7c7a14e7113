/*
 * Builds the receiver's page address from the stored receiver address, the locale and the jxs.ini
 * token, and uses it twice when the page appears: the dialog's own browser frame, if there is one,
 * gets it with the token masked, and the URL launcher gets it whole.
 */
#include "dialogs/common_dialog/pages/receiver_browser_page.h"

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/common_dialog/receiver_page.h"
#include "i18n/translation.h"

namespace velmora::dialogs {

namespace {

constexpr int kWarningTitle = 65292;   // "Warning"
constexpr int kNoBrowserText = 65502;  // the page could not be opened: xdg-open

}  // namespace

std::optional<std::string> ReceiverBrowserPage::ReceiverPageAddress(
    const CQZCommonDlg& dialog) const {
  return ReceiverPageUrl(m_strServerAddr, LanguageTagFromLocale(dialog.services().locale),
                         CheckedPageToken(dialog.ReadJxsIniValue(kReceiverPageTokenKey)));
}

void ReceiverBrowserPage::OnShown(CQZCommonDlg& dialog) {
  const auto url = ReceiverPageAddress(dialog);
  if (!url)
    return;
  // The token is checked here as it was for the address. With a malformed jxs.ini value the
  // address holds the default token, so searching for the raw value would leave that default
  // showing.
  if (velmora::platform::BrowserFrame* browser = dialog.Browser())
    browser->Navigate(
        WithoutPageToken(*url, CheckedPageToken(dialog.ReadJxsIniValue(kReceiverPageTokenKey))));
  if (dialog.services().url_launcher->Open(*url) != 0)
    dialog.ShowNestedMessage(common_dlg_mode::kError,
                             velmora::i18n::LoadTranslatedString(kWarningTitle),
                             velmora::i18n::LoadTranslatedString(kNoBrowserText));
}

}  // namespace velmora::dialogs
