// The pages of the login (mode 6) and of the receiver list it may start from (mode 2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/common_dialog/pages/common_dlg_page.h"

namespace velmora::dialogs {

class LoginPage : public CommonDlgPage {
 public:
  LoginPage(int mode, LoginSetup setup) : CommonDlgPage(mode), m_dwServerIp(setup.server_ip) {}
  uint32_t StartAddress() const override { return m_dwServerIp; }
  void InitEdit(CQZCommonDlg& dialog, velmora::platform::EditControl& edit,
                const std::string& name) override;
  // Typing starts in the address when it is none yet, else in the login code.
  void OnFocusTimer(CQZCommonDlg& dialog) override;
  // Address, user name, login code.
  std::span<const int> TabOrder() const override;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  // Enter is OK: the fields are read and the dialog closes with IDOK.
  void OnEnter(CQZCommonDlg& dialog) override;

 protected:
  // The fields as read by OK (before it, the address the dialog started with).
  void AddOutcome(CommonDlgOutcome& outcome) const override;

 private:
  void ReadLoginFields(CQZCommonDlg& dialog);

  uint32_t m_dwServerIp = 0;  // network order
  std::string m_strUserName;
  std::string m_strLoginCode;
  std::string m_strLoginExtra;
};

class ServerListPage : public CommonDlgPage {
 public:
  ServerListPage(int mode, ServerListSetup setup);
  void FillList(CQZCommonDlg& dialog) override;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  // Also without a selection: the opener reads m_nSelected -1 as "confirmed, none chosen".
  void OnEnter(CQZCommonDlg& dialog) override;
  // Each column sorts the other way round each click; the first click sorts ascending.
  void OnColumnClick(CQZCommonDlg& dialog, int column) override;

 protected:
  void AddOutcome(CommonDlgOutcome& outcome) const override { outcome.servers = servers_; }

 private:
  // Runs the main window's receiver search with the list disabled, then shows what it found.
  void Refresh(CQZCommonDlg& dialog);
  // Shows the entries, the first one selected when `select_first`.
  void ShowServers(CQZCommonDlg& dialog, bool select_first);
  std::vector<ServerListEntry> servers_;
  bool sort_descending_[2] = {true, true};
  // Set while the search runs: the list's Cancel and Exit wait for it.
  bool search_running_ = false;
};

}  // namespace velmora::dialogs
