// The main window's side of the login, the receiver search and the reconnection: the operations
// ReceiverSearchHost names that are more than one of the window's own, and the looks of a login.
#include "app/main_window/CQZinMainDlg.h"
#include "app/receiver_search/receiver_search.h"
#include "app/receiver_search/reconnection.h"
#include "app/system_menu/system_menu_model.h"
#include "i18n/translation.h"
#include "platform/net/ipv4.h"
#include "platform/ui/user.h"
#include "skin/CQZin.h"

using velmora::dialogs::ServerListEntry;

namespace velmora::app {
namespace {

namespace vp = platform;

// SetStatusImages writes other captions into the same text element, so each look has to set its
// caption again.
constexpr int kLoginCaption = 65222;  // "Login"
constexpr int kLoginStatusImage = 5079;
// The same picture ApplyPanelMode gives the status element on the disconnected panel.
constexpr int kFailedStatusImage = 5075;

// The menu, minimise and exit buttons in the title row.
struct TitleButton {
  int ctrl_id;
  int image;
  int x;
};
// The ids are those of kMenuButton, kMinimizeButton and kCloseButton. SetStatusImages repeats
// these pictures and x positions, so a change here belongs there too.
constexpr TitleButton kTitleButtons[] = {
    {10009, 5026, 261}, {10010, 5027, 287}, {10011, 5025, 303}};

// Ignores a missing element, so callers can pass the result of FindElement unchecked. Draw runs
// when hiding as well.
void SetVisible(CQZin* element, bool visible) {
  if (element) {
    element->m_bVisible = visible ? 1 : 0;
    element->Draw();
  }
}

}  // namespace

// Needs an existing m_pClient; there is no check for null here.
void CQZinMainDlg::TakeClientEvents() {
  m_pClient->SetOwner(this, CQZJXSClientEx::kOwnerClass);
}

void CQZinMainDlg::RecordLogin(uint32_t server_ip, const std::string& user_name) {
  m_dwServerIp = server_ip;
  m_strUserName = user_name;
}

void CQZinMainDlg::ShowLoginLook() {
  SetVisible(FindElement("QZINMAIN_SEARCH_IMAGE"), false);
  SetVisible(FindElement("QZINMAIN_CONNECT_IMAGE"), false);
  SetVisible(FindElement("QZINMAIN_RECONNECT_BUTTON"), false);
  if (CQZin* text = FindElement("QZINMAIN_CONNECTING_TEXT")) {
    text->m_strCaption = i18n::LoadTranslatedString(kLoginCaption);
    text->m_bVisible = 1;
    text->Draw();
  }
  ShowTitleButtons();
  ShowStatusImage(kLoginStatusImage);
  RedrawIfIdle();
}

// The counterpart of ShowLoginLook: the text is hidden and the reconnect button becomes visible.
void CQZinMainDlg::ShowLoginFailureLook() {
  ShowStatusImage(kFailedStatusImage);
  SetVisible(FindElement("QZINMAIN_SEARCH_IMAGE"), false);
  SetVisible(FindElement("QZINMAIN_CONNECT_IMAGE"), false);
  SetVisible(FindElement("QZINMAIN_CONNECTING_TEXT"), false);
  SetVisible(FindElement("QZINMAIN_RECONNECT_BUTTON"), true);
  ShowTitleButtons();
}

void CQZinMainDlg::ShowStatusImage(int image) {
  if (CQZin* e = FindElement("QZINMAIN_CONNECT_STATUS_IMAGE")) {
    SetElementImage(*e, image);
    e->m_bVisible = 1;
    e->Draw();
  }
}

void CQZinMainDlg::ShowTitleButtons() {
  for (const TitleButton& button : kTitleButtons) {
    CQZin* e = FindById(button.ctrl_id);
    if (!e)
      continue;
    SetElementImage(*e, button.image);
    // Every button is 13 by 13 at y 5, so the table holds only what differs, the x position.
    SetElementRect(*e, button.x, 5, 13, 13);
    e->m_bVisible = 1;
    e->Draw();
  }
}

// With set_panel_mode false the panel is shown but m_nPanelMode keeps its value, and
// RefreshMediaButtons goes by that value.
void CQZinMainDlg::ShowConnectedPanel(bool set_panel_mode) {
  SetStatusImages(kLookConnected);
  if (set_panel_mode)
    m_nPanelMode = kPanelPresentation;
  // Comes after SetStatusImages, which gives the title buttons the compact pictures; this replaces
  // them with the panel's own, such as 5126 instead of 5026 for the menu button in the large
  // layout.
  ApplyPanelMode(kPanelPresentation);
  vp::InvalidateRect(hwnd(), nullptr, true);
}

// Goes through the menu command, so the quality is changed on the same path as a choice in the
// menu.
void CQZinMainDlg::ApplyQuality(bool best) {
  OnMenuCommand(best ? menu_cmd::kQualityBest : menu_cmd::kQualityNormal);
}

void CQZinMainDlg::SwitchToVirtualScreen() {
  OnMenuCommand(menu_cmd::kSourceVirtualScreen);
}

int CQZinMainDlg::DiscoverReceivers(std::vector<DeviceRecord>* found,
                                    const std::atomic<bool>* stop) {
  const SdkClientFactory& sdk = services_.sdk;
  return m_pClient->DeviceDiscover(found, stop, false, sdk.discovery_low_port,
                                   sdk.discovery_high_port, sdk.discovery_timeout_s);
}

bool CQZinMainDlg::StartSearchWorker(std::function<void(platform::ThreadStop&)> body) {
  return workers_.Start(kSearchWorker, std::move(body));
}

void CQZinMainDlg::StopSearchWorker() {
  workers_.RequestStop(kSearchWorker);
}

void CQZinMainDlg::StopReconnectWorker() {
  workers_.RequestStop(kReconnectWorker);
}

// Replaces both lists in one call, so that they come from the same search.
void CQZinMainDlg::KeepSearchResult(std::vector<DeviceRecord> receivers,
                                    std::vector<ServerListEntry> entries) {
  m_vecDevices = std::move(receivers);
  m_vecServerEntries = std::move(entries);
}

// Replaces the device list alone; m_vecServerEntries stays as KeepSearchResult left it.
void CQZinMainDlg::ReorderFoundReceivers(std::vector<DeviceRecord> receivers) {
  m_vecDevices = std::move(receivers);
}

void CQZinMainDlg::ClearConnection() {
  m_nPanelMode = 0;
  m_bSending = 0;
  m_pClient->m_strLoginCode.clear();
  m_pClient->m_strUserName.clear();
  m_pClient->m_dwReceiverIp = vp::kIpv4None;
  // Stores the whole mask rather than setting bits, so every earlier bit, such as paused or muted,
  // is dropped. It has to come before RefreshUI, which picks the button states from it.
  m_dwUIState.store(ui_state::kImageStopped | ui_state::kMediaStopped);
  ApplyPanelMode(kPanelDisconnected);
  RefreshUI();
}

void CQZinMainDlg::DisconnectForNewSearch() {
  m_bVideoMode = 0;
  DisconnectReceiverSteps();
  // The search is left to the timer, which is set only once the disconnect steps have returned.
  vp::SetTimer(hwnd(), IDT_APSEARCH, kApSearchMs);
}

}  // namespace velmora::app
