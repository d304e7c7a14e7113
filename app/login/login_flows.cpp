#include "app/login/login_flows.h"

#include <cstdio>

#include "app/login/login_text.h"
#include "app/main_window/CQZinMainDlg.h"
#include "app/sdk_errors/sdk_error_messages.h"
#include "dialogs/common_dialog/common_dlg_services.h"
#include "i18n/translation.h"
#include "platform/net/ipv4.h"
#include "platform/ui/user.h"
#include "skin/CQZin.h"

namespace velmora::app {

namespace {

namespace vp = platform;

constexpr int kConnectTimeoutS = 10;
constexpr int kLoginCaption = 65222;       // "Login"
constexpr int kWarningTitle = 65292;       // "Warning"
constexpr int kCannotConnectText = 65273;  // "Cannot establish connection ..."
constexpr int kLoginStatusImage = 5079;
constexpr int kFailedStatusImage = 5075;
constexpr uint8_t kConnectedSerialCommand = 0x35;
constexpr int kMenuQualityNormal = 2018;
constexpr int kMenuQualityBest = 2019;
constexpr int kMenuSourceVirtualScreen = 2021;
constexpr int kVirtualScreenPauseMs = 2000;
// The profile's texts are read into buffers of this size in the program's settings files.
constexpr size_t kMaxProfileText = 1024;

// The menu, minimise and exit buttons in the title row.
struct TitleButton {
  int ctrl_id;
  int image;
  int x;
};
constexpr TitleButton kTitleButtons[] = {
    {10009, 5026, 261}, {10010, 5027, 287}, {10011, 5025, 303}};

void SetVisible(CQZinMainDlg& dlg, const char* name, bool visible) {
  if (CQZin* e = dlg.FindElement(name)) {
    e->m_bVisible = visible ? 1 : 0;
    e->Draw();
  }
}

void ShowStatusImage(CQZinMainDlg& dlg, int image) {
  if (CQZin* e = dlg.FindElement("QZINMAIN_CONNECT_STATUS_IMAGE")) {
    dlg.SetElementImage(*e, image);
    e->m_bVisible = 1;
    e->Draw();
  }
}

void ShowTitleButtons(CQZinMainDlg& dlg) {
  for (const TitleButton& button : kTitleButtons) {
    CQZin* e = dlg.FindById(button.ctrl_id);
    if (!e)
      continue;
    dlg.SetElementImage(*e, button.image);
    dlg.SetElementRect(*e, button.x, 5, 13, 13);
    e->m_bVisible = 1;
    e->Draw();
  }
}

class WindowErrorPresenter final : public ErrorMessagePresenter {
 public:
  explicit WindowErrorPresenter(CQZinMainDlg& dlg) : dlg_(dlg) {}
  void ShowErrorMessage(const std::string& title, const std::string& message) override {
    dlg_.ShowErrorMessage(title, message);
  }

 private:
  CQZinMainDlg& dlg_;
};

// The receiver as the login dialog shows it, read from the window's SDK object.
class ClientAsDevice final : public CommonDlgDevice {
 public:
  explicit ClientAsDevice(const CQZinMainDlg& dlg) : dlg_(dlg) {}
  std::string DeviceName() const override { return dlg_.m_pClient->m_strDeviceName; }
  std::string LoginCode() const override { return dlg_.m_pClient->m_strLoginCode; }
  uint32_t ReceiverIp() const override { return dlg_.m_pClient->m_dwReceiverIp; }
  bool NeedsNoLoginCode() const override { return dlg_.m_pClient->m_bNoCodeNeeded != 0; }
  std::string UserName() const override { return dlg_.m_pClient->m_strUserName; }

 private:
  const CQZinMainDlg& dlg_;
};

std::string Bounded(const std::string& text) {
  return text.size() < kMaxProfileText ? text : text.substr(0, kMaxProfileText - 1);
}

void Invalidate(CQZinMainDlg& dlg) {
  vp::InvalidateRect(dlg.hwnd(), nullptr, true);
}

void ShowConnectedPanel(CQZinMainDlg& dlg, bool set_panel_mode) {
  dlg.SetStatusImages(kLookConnected);
  if (set_panel_mode)
    dlg.m_nPanelMode = kPanelPresentation;
  dlg.ApplyPanelMode(kPanelPresentation);
  Invalidate(dlg);
}

void SendConnectedCommand(CQZinMainDlg& dlg, const LoginEnvironment& env) {
  dlg.SendUartCommand(kConnectedSerialCommand, nullptr, 0);
  if (env.set_dxe_mode)
    env.set_dxe_mode(1);
}

bool ReceiverIsFree(const uint8_t status[2]) {
  return status[0] == 0 && status[1] == 0;
}

}  // namespace

void ShowSdkErrorOn(CQZinMainDlg& dlg, int code) {
  WindowErrorPresenter presenter(dlg);
  ShowSdkError(code, presenter);
}

void ShowCannotConnect(CQZinMainDlg& dlg) {
  dlg.ShowErrorMessage(i18n::LoadTranslatedString(kWarningTitle),
                       i18n::LoadTranslatedString(kCannotConnectText));
}

void ShowLoginLook(CQZinMainDlg& dlg) {
  SetVisible(dlg, "QZINMAIN_SEARCH_IMAGE", false);
  SetVisible(dlg, "QZINMAIN_CONNECT_IMAGE", false);
  SetVisible(dlg, "QZINMAIN_RECONNECT_BUTTON", false);
  if (CQZin* text = dlg.FindElement("QZINMAIN_CONNECTING_TEXT")) {
    text->m_strCaption = i18n::LoadTranslatedString(kLoginCaption);
    text->m_bVisible = 1;
    text->Draw();
  }
  ShowTitleButtons(dlg);
  ShowStatusImage(dlg, kLoginStatusImage);
  dlg.RedrawIfIdle();
}

void ShowLoginFailureLook(CQZinMainDlg& dlg) {
  ShowStatusImage(dlg, kFailedStatusImage);
  SetVisible(dlg, "QZINMAIN_SEARCH_IMAGE", false);
  SetVisible(dlg, "QZINMAIN_CONNECT_IMAGE", false);
  SetVisible(dlg, "QZINMAIN_CONNECTING_TEXT", false);
  SetVisible(dlg, "QZINMAIN_RECONNECT_BUTTON", true);
  ShowTitleButtons(dlg);
}

void ApplyLoginQuality(CQZinMainDlg& dlg) {
  dlg.OnMenuCommand(dlg.settings().values().m_bQualityBest ? kMenuQualityBest : kMenuQualityNormal);
}

void VirtualScreenStep(CQZinMainDlg& dlg) {
  if (!dlg.settings().values().m_bVirtualScreen)
    return;
  dlg.services().clock->SleepFor(vp::Clock::Duration(kVirtualScreenPauseMs));
  dlg.OnMenuCommand(kMenuSourceVirtualScreen);
}

void ParseDeviceFeatures(CQZinMainDlg& dlg, std::string_view feature_text) {
  const DeviceFeatures features = ReadDeviceFeatures(feature_text);
  dlg.m_pClient->m_bSplitAllowed = features.split_allowed ? 1 : 0;
  dlg.m_pClient->m_bMediaSupported = features.media_supported ? 1 : 0;
}

void ApplyDeviceRecord(CQZinMainDlg& dlg, const DeviceRecord& record) {
  auto& client = *dlg.m_pClient;
  client.m_dwReceiverIp = record.address;
  client.m_strDeviceName2 = record.SecondText();
  client.m_strDeviceName = record.Name();
  ParseDeviceFeatures(dlg, record.Feature());
  dlg.ReapplyCaptureLayer();
  client.m_bNoCodeNeeded = record.no_login_code != 0 ? 1 : 0;
}

bool LoginWithDialog(CQZinMainDlg& dlg, const LoginEnvironment& env, const char* address) {
  auto& client = *dlg.m_pClient;
  ShowLoginLook(dlg);
  if (client.m_bNoCodeNeeded == 1) {
    // The SDK sends the built-in code itself.
    const std::string user = env.login_name ? env.login_name() : LoginUserName();
    client.m_strLoginCode.clear();
    const uint32_t receiver = client.m_dwReceiverIp;
    const int result = client.Login(receiver, user, "");
    dlg.m_dwServerIp = receiver;
    dlg.m_strUserName = user;
    if (result < 0) {
      ShowSdkErrorOn(dlg, result);
      return false;
    }
  } else {
    uint32_t start_address =
        address ? vp::ParseIpv4(address).value_or(vp::kIpv4None) : uint32_t(client.m_dwReceiverIp);
    const std::string built_in = dlg.settings().values().built_in_login_code;
    for (;;) {
      // The exit began while a request waited: no dialog opens any more.
      if (dlg.m_bExitConfirming.load() == 1)
        return false;
      if (dlg.m_bFromServerList == 0)
        client.m_strDeviceName.clear();
      ClientAsDevice device(dlg);
      const LoginDialogAnswer answer =
          env.dialogs->RunLogin({dlg.DialogLook(), &device, start_address});
      if (!answer.ok)
        return false;
      client.m_strLoginCode = answer.code;
      client.m_strUserName = answer.user;
      // The dialog opens again with what was typed.
      start_address = answer.address;
      DeviceRecord record{};
      if (client.ConnectToDeviceThruIP(answer.address, &record, kConnectTimeoutS) < 0) {
        ShowCannotConnect(dlg);
        continue;
      }
      std::string user = answer.user;
      std::string converted;
      if (AnsiToUtf8(answer.user, &converted) != 0)
        user = converted;
      const int result = client.Login(answer.address, user, answer.code);
      if (result < 0) {
        ShowSdkErrorOn(dlg, result);
        continue;
      }
      ApplyDeviceRecord(dlg, record);
      // Written again on purpose: ApplyDeviceRecord's capture-layer switch can pump messages (a
      // picture restart, a message box), and the login must end with this record's values.
      client.m_dwReceiverIp = record.address;
      client.m_strDeviceName2 = record.SecondText();
      client.m_strDeviceName = record.Name();
      if (record.no_login_code != 0) {
        client.m_bNoCodeNeeded = 1;
        client.m_strLoginCode = built_in;
        dlg.m_strLoginCode = built_in;
      } else {
        client.m_bNoCodeNeeded = 0;
        dlg.m_strLoginCode = answer.code;
      }
      ParseDeviceFeatures(dlg, record.Feature());
      dlg.m_strUserName = answer.user;
      dlg.m_dwServerIp = answer.address;
      break;
    }
  }
  dlg.m_dwUIState.store(ui_state::kConnected);
  SendConnectedCommand(dlg, env);
  return true;
}

bool ConnectByDialog(CQZinMainDlg& dlg, const LoginEnvironment& env) {
  dlg.m_pClient->m_bNoCodeNeeded = 0;
  if (!LoginWithDialog(dlg, env, "0.0.0.0")) {
    ShowLoginFailureLook(dlg);
    Invalidate(dlg);
    return false;
  }
  ShowConnectedPanel(dlg, true);
  dlg.SetClientDisplay();
  uint8_t status[2] = {0, 0};
  dlg.m_pClient->GetDeviceStatus(status);
  ApplyLoginQuality(dlg);
  if (ReceiverIsFree(status)) {
    VirtualScreenStep(dlg);
    dlg.ApplyLargeLayout();
    dlg.StartProjection(0);
  } else {
    dlg.m_dwUIState.store(ui_state::kImageStopped);
  }
  dlg.ApplyLargeLayout();
  dlg.RefreshUI();
  return true;
}

bool ConnectWithProfile(CQZinMainDlg& dlg, const LoginEnvironment& env) {
  auto& client = *dlg.m_pClient;
  client.SetOwner(&dlg, "CQZinMainDlg");
  if (!dlg.m_pCurrentProfile)
    return false;
  const ProfileRecord& profile = *dlg.m_pCurrentProfile;
  const std::string server_ip = Bounded(profile.ServerIP);
  const std::string user = Bounded(profile.UserName);
  const std::string code = Bounded(profile.LoginCode);
  const uint32_t address = vp::ParseIpv4(server_ip).value_or(vp::kIpv4None);
  dlg.m_bUseProfile = 0;
  DeviceRecord record{};
  if (client.ConnectToDeviceThruIP(address, &record, kConnectTimeoutS) < 0) {
    ShowCannotConnect(dlg);
    return false;
  }
  if (const int result = client.Login(address, user, code); result < 0) {
    ShowSdkErrorOn(dlg, result);
    return false;
  }
  ParseDeviceFeatures(dlg, record.Feature());
  client.m_strDeviceName = profile.ProfileName;
  client.m_dwReceiverIp = address;
  client.m_strLoginCode = code;
  client.m_strUserName = user;
  dlg.m_strLoginCode = code;
  dlg.m_strUserName = user;
  dlg.m_dwServerIp = address;
  dlg.m_strLastSsid = record.Name();

  ShowConnectedPanel(dlg, false);
  dlg.SetClientDisplay();
  VirtualScreenStep(dlg);
  SendConnectedCommand(dlg, env);
  uint8_t status[2] = {0, 0};
  if (const int result = client.GetDeviceStatus(status); result < 0) {
    ShowSdkErrorOn(dlg, result);
    return false;
  }
  ApplyLoginQuality(dlg);
  dlg.ApplyLargeLayout();
  if (ReceiverIsFree(status)) {
    dlg.StartProjection(0);
    dlg.ApplyLargeLayout();
    dlg.ApplyLargeLayout();
  } else {
    dlg.m_dwUIState.store(ui_state::kImageStopped);
  }
  dlg.RefreshUI();
  return true;
}

}  // namespace velmora::app
