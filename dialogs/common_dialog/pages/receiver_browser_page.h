// The page of the receiver's own web page (mode 17): shown above other windows, it opens the
// page in the user's browser when it appears.
#pragma once

#include <optional>
#include <string>

#include "dialogs/common_dialog/pages/common_dlg_page.h"

namespace velmora::dialogs {

class ReceiverBrowserPage : public CommonDlgPage {
 public:
  ReceiverBrowserPage(int mode, ReceiverPageSetup setup)
      : CommonDlgPage(mode), m_strServerAddr(std::move(setup.address)) {}
  bool KeepsAbove() const override { return true; }
  // Nothing without a usable receiver address; a warning when no browser could be started.
  void OnShown(CQZCommonDlg& dialog) override;

 private:
  // The page's address, nullopt when the receiver address is not usable.
  std::optional<std::string> ReceiverPageAddress(const CQZCommonDlg& dialog) const;

  std::string m_strServerAddr;  // the receiver, dotted
};

}  // namespace velmora::dialogs
