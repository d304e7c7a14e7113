// The page of the receiver's own web page (mode 17): shown above other windows, it opens the
// page in the user's browser when it appears.
#pragma once

#include "dialogs/common_dialog/pages/common_dlg_page.h"

namespace velmora::dialogs {

class ReceiverBrowserPage : public CommonDlgPage {
 public:
  using CommonDlgPage::CommonDlgPage;
  bool KeepsAbove() const override { return true; }
  // Nothing without a usable receiver address; a warning when no browser could be started.
  void OnShown(CQZCommonDlg& dialog) override;
};

}  // namespace velmora::dialogs
