// The pages of the messages and questions (modes 8 to 12) and of the notices: About, the
// reconnect notice, the audio notices, Detect VAC and Info. Their buttons close the dialog with
// a result and, for the questions, the answer openers read (m_nAnswer).
#pragma once

#include <optional>
#include <string>

#include "dialogs/common_dialog/pages/common_dlg_page.h"

namespace velmora::dialogs {

// How a button of a message or notice closes the dialog.
struct MessageButtonClose {
  int result;                 // IDOK or IDCANCEL
  std::optional<int> answer;  // nullopt: the answer stays as it is
};

// The close of a message or notice button; nullopt for a button of another page.
std::optional<MessageButtonClose> MessageButtonCloseFor(int control);

class MessagePage : public CommonDlgPage {
 public:
  explicit MessagePage(int mode, MessageSetup setup = {});
  // Messages get no taskbar entry.
  void Place(CQZCommonDlg& dialog) override;
  void AddCaptions(CaptionContext& context) const override;
  int MessageIcon() const override { return m_nMessageIcon; }
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  // A notice closes with IDOK; the questions keep the default.
  void OnEnter(CQZCommonDlg& dialog) override;

 private:
  std::string m_strMessageTitle;
  std::string m_strMessageText;
  int m_nMessageIcon = 0;
};

// About: a rule under the product texts.
class AboutPage : public MessagePage {
 public:
  using MessagePage::MessagePage;
  void Place(CQZCommonDlg&) override {}
  void OnRedrawn(CQZCommonDlg& dialog) override;
};

// The reconnect notice lies over the main window in its shape, half see-through, and stays where
// the main window is.
class ReconnectNoticePage : public MessagePage {
 public:
  ReconnectNoticePage(int mode, ReconnectNoticeSetup setup)
      : MessagePage(mode), reconnect_owner_(setup.over) {}
  void Place(CQZCommonDlg& dialog) override;
  void OnShown(CQZCommonDlg& dialog) override;
  bool MovesWithTheMouse() const override { return false; }

 private:
  velmora::platform::Hwnd reconnect_owner_;  // the main window
};

// The audio notices, Detect VAC and Info: buttons as the messages', a taskbar entry as any window.
class NoticePage : public MessagePage {
 public:
  using MessagePage::MessagePage;
  void Place(CQZCommonDlg&) override {}
};

}  // namespace velmora::dialogs
