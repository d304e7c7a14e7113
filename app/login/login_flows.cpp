/*
 * Connects the window's SDK object to a receiver, logs in, and brings the window and the
 * projection into the matching state. Both connection flows take the same path:
 * ConnectToDeviceThruIP fills a DeviceRecord, Login follows, the results go into the SDK object
 * and the host, and the receiver's status decides between starting the projection and the
 * image-stopped state. The dialog flow asks again after a failed connection or login, while the
 * profile flow tries once. Nothing is kept here between calls; the state lives in the host and its
 * SDK object.
 */
#include "app/login/login_flows.h"

#include <cstdio>

#include "app/login/login_text.h"
#include "app/main_window/ui_state.h"
#include "app/sdk_client/CQZJXSClientEx.h"
#include "app/sdk_errors/sdk_error_messages.h"
#include "app/settings/main_settings.h"
#include "dialogs/common_dialog/common_dlg_services.h"
#include "i18n/translation.h"
#include "platform/net/ipv4.h"
#include "platform/ui/user.h"

using velmora::dialogs::CommonDlgDevice;
using velmora::dialogs::ProfileRecord;

namespace velmora::app {

namespace {

namespace vp = platform;

constexpr int kConnectTimeoutS = 10;
constexpr int kWarningTitle = 65292;       // "Warning"
constexpr int kCannotConnectText = 65273;  // "Cannot establish connection ..."
constexpr uint8_t kConnectedSerialCommand = 0x35;
constexpr int kVirtualScreenPauseMs = 2000;
// The profile's texts are read into buffers of this size in the program's settings files.
constexpr size_t kMaxProfileText = 1024;

class WindowErrorPresenter final : public ErrorMessagePresenter {
 public:
  explicit WindowErrorPresenter(LoginHost& host) : host_(host) {}
  void ShowErrorMessage(const std::string& title, const std::string& message) override {
    host_.ShowErrorMessage(title, message);
  }

 private:
  LoginHost& host_;
};

// The receiver as the login dialog shows it, read from the window's SDK object.
class ClientAsDevice final : public CommonDlgDevice {
 public:
  explicit ClientAsDevice(const CQZJXSClientEx& client) : client_(client) {}
  std::string DeviceName() const override { return client_.m_strDeviceName; }
  std::string LoginCode() const override { return client_.m_strLoginCode; }
  uint32_t ReceiverIp() const override { return client_.m_dwReceiverIp; }
  bool NeedsNoLoginCode() const override { return client_.m_bNoCodeNeeded != 0; }
  std::string UserName() const override { return client_.m_strUserName; }

 private:
  const CQZJXSClientEx& client_;
};

// A text of 1023 bytes passes whole and one of 1024 loses its last byte, which leaves room for a
// terminating zero in a buffer of kMaxProfileText.
std::string Bounded(const std::string& text) {
  return text.size() < kMaxProfileText ? text : text.substr(0, kMaxProfileText - 1);
}

void Invalidate(LoginHost& host) {
  vp::InvalidateRect(host.MainWindow(), nullptr, true);
}

// set_dxe_mode may be left empty and is then skipped, unlike login_name, which LoginWithDialog
// calls unchecked.
void SendConnectedCommand(LoginHost& host, const LoginEnvironment& env) {
  host.SendUartCommand(kConnectedSerialCommand, nullptr, 0);
  if (env.set_dxe_mode)
    env.set_dxe_mode(1);
}

// One nonzero status byte is enough to count the receiver as busy.
bool ReceiverIsFree(const uint8_t status[2]) {
  return status[0] == 0 && status[1] == 0;
}

}  // namespace

void ShowSdkErrorOn(LoginHost& host, int code) {
  WindowErrorPresenter presenter(host);
  ShowSdkError(code, presenter);
}

void ShowCannotConnect(LoginHost& host) {
  host.ShowErrorMessage(i18n::LoadTranslatedString(kWarningTitle),
                        i18n::LoadTranslatedString(kCannotConnectText));
}

void ApplyLoginQuality(LoginHost& host) {
  host.ApplyQuality(host.SettingValues().m_bQualityBest);
}

// PauseStep keeps the window's messages running; when it reports the program's end, the switch is
// left out.
void VirtualScreenStep(LoginHost& host) {
  if (!host.SettingValues().m_bVirtualScreen)
    return;
  if (host.PauseStep(vp::Clock::Duration(kVirtualScreenPauseMs)))
    host.SwitchToVirtualScreen();
}

void ParseDeviceFeatures(LoginHost& host, std::string_view feature_text) {
  const DeviceFeatures features = ReadDeviceFeatures(feature_text);
  host.Client()->m_bSplitAllowed = features.split_allowed ? 1 : 0;
  host.Client()->m_bMediaSupported = features.media_supported ? 1 : 0;
}

// Address, names and features are in place before ReapplyCaptureLayer runs, but the no-code flag
// is written after it, so code reached from that call does not yet see this record's flag.
void ApplyDeviceRecord(LoginHost& host, const DeviceRecord& record) {
  auto& client = *host.Client();
  client.m_dwReceiverIp = record.address;
  client.m_strDeviceName2 = record.SecondText();
  client.m_strDeviceName = record.Name();
  ParseDeviceFeatures(host, record.Feature());
  host.ReapplyCaptureLayer();
  client.m_bNoCodeNeeded = record.no_login_code != 0 ? 1 : 0;
}

// The caller chooses the path through m_bNoCodeNeeded. With 1 there is a single attempt at the
// client's own address and `address` is ignored; otherwise the dialog loop runs until a login
// succeeds, the user cancels or the exit begins.
bool LoginWithDialog(LoginHost& host, const LoginEnvironment& env, const char* address) {
  auto& client = *host.Client();
  host.ShowLoginLook();
  if (client.m_bNoCodeNeeded == 1) {
    // The SDK sends the built-in code itself.
    const std::string user = env.login_name();
    client.m_strLoginCode.clear();
    // Copied first because Login pumps messages while it waits; the address recorded below is thus
    // the one the login used.
    const uint32_t receiver = client.m_dwReceiverIp;
    const int result = client.Login(receiver, user, "");
    // Recorded before the result is checked, so a refused login is recorded too; the dialog path
    // records only after success.
    host.RecordLogin(receiver, user);
    if (result < 0) {
      ShowSdkErrorOn(host, result);
      return false;
    }
  } else {
    // A null `address` means the client's current receiver, and text that is not an IPv4 address
    // becomes kIpv4None.
    uint32_t start_address =
        address ? vp::ParseIpv4(address).value_or(vp::kIpv4None) : uint32_t(client.m_dwReceiverIp);
    // A copy taken before the loop, so the code stays the same however long the dialogs and
    // requests below run.
    const std::string built_in = host.SettingValues().built_in_login_code;
    for (;;) {
      // The exit began while a request waited: no dialog opens any more.
      if (host.IsExitConfirming())
        return false;
      // Only a name picked in the server list belongs to the receiver about to be shown; otherwise
      // one left from an earlier receiver would appear in the dialog.
      if (!host.IsFromServerList())
        client.m_strDeviceName.clear();
      ClientAsDevice device(client);
      const LoginDialogAnswer answer =
          env.dialogs->RunLogin({host.DialogLook(), &device, start_address});
      if (!answer.ok)
        return false;
      // Stored before the connection is tried, so that the next round's dialog can read them
      // through ClientAsDevice. They stay in the client even if the user then cancels.
      client.m_strLoginCode = answer.code;
      client.m_strUserName = answer.user;
      // The dialog opens again with what was typed.
      start_address = answer.address;
      DeviceRecord record{};
      if (client.ConnectToDeviceThruIP(answer.address, &record, kConnectTimeoutS) < 0) {
        ShowCannotConnect(host);
        continue;
      }
      // Login gets the UTF-8 form, or the typed bytes when the conversion returns 0. RecordLogin
      // below gets the name as typed.
      std::string user = answer.user;
      std::string converted;
      if (AnsiToUtf8(answer.user, &converted) != 0)
        user = converted;
      const int result = client.Login(answer.address, user, answer.code);
      if (result < 0) {
        ShowSdkErrorOn(host, result);
        continue;
      }
      ApplyDeviceRecord(host, record);
      // Written again on purpose: ApplyDeviceRecord's capture-layer switch can pump messages (a
      // picture restart, a message box), and the login must end with this record's values.
      client.m_dwReceiverIp = record.address;
      client.m_strDeviceName2 = record.SecondText();
      client.m_strDeviceName = record.Name();
      // The built-in code replaces whatever was typed, in the client and in the record. The main
      // window's ShowsOwnLoginCode compares with that same setting and so does not take it for a
      // code of the receiver's own.
      if (record.no_login_code != 0) {
        client.m_bNoCodeNeeded = 1;
        client.m_strLoginCode = built_in;
        host.RecordLoginCode(built_in);
      } else {
        client.m_bNoCodeNeeded = 0;
        host.RecordLoginCode(answer.code);
      }
      ParseDeviceFeatures(host, record.Feature());
      host.RecordLogin(answer.address, answer.user);
      break;
    }
  }
  host.SetUIStateMask(ui_state::kConnected);
  SendConnectedCommand(host, env);
  return true;
}

// Clearing the no-code flag forces LoginWithDialog into its dialog path. A cancelled dialog gets
// the failure look just as an exit does.
bool ConnectByDialog(LoginHost& host, const LoginEnvironment& env) {
  host.Client()->m_bNoCodeNeeded = 0;
  if (!LoginWithDialog(host, env, "0.0.0.0")) {
    host.ShowLoginFailureLook();
    Invalidate(host);
    return false;
  }
  host.ShowConnectedPanel(true);
  // The main window derives the display size from the receiver's resolution here and may ask the
  // user a question first, so this can take a while.
  host.SetClientDisplay();
  uint8_t status[2] = {0, 0};
  host.Client()->GetDeviceStatus(status);
  ApplyLoginQuality(host);
  // A busy receiver still counts as connected: the flow returns true, but no projection starts and
  // the virtual-screen step is skipped.
  if (ReceiverIsFree(status)) {
    VirtualScreenStep(host);
    host.ApplyLargeLayout();
    host.StartProjection(0);
  } else {
    host.SetUIStateMask(ui_state::kImageStopped);
  }
  host.ApplyLargeLayout();
  host.RefreshUI();
  return true;
}

// Makes one attempt with the stored profile and shows no dialog for a retry. The events are taken
// over even when there is no profile and the flow ends at once.
bool ConnectWithProfile(LoginHost& host, const LoginEnvironment& env) {
  auto& client = *host.Client();
  host.TakeClientEvents();
  if (!host.CurrentProfile())
    return false;
  const ProfileRecord& profile = *host.CurrentProfile();
  const std::string server_ip = Bounded(profile.ServerIP);
  const std::string user = Bounded(profile.UserName);
  const std::string code = Bounded(profile.LoginCode);
  // An unreadable address does not end the flow here; the connection is tried with kIpv4None.
  const uint32_t address = vp::ParseIpv4(server_ip).value_or(vp::kIpv4None);
  // Switched off before the connection attempt, so the flag is down whether or not the login
  // succeeds.
  host.SetUseProfile(false);
  DeviceRecord record{};
  if (client.ConnectToDeviceThruIP(address, &record, kConnectTimeoutS) < 0) {
    ShowCannotConnect(host);
    return false;
  }
  if (const int result = client.Login(address, user, code); result < 0) {
    ShowSdkErrorOn(host, result);
    return false;
  }
  ParseDeviceFeatures(host, record.Feature());
  // The shown name is the profile's, while the name from the receiver's record goes to
  // RememberReceiverNetwork as the network to join again.
  client.m_strDeviceName = profile.ProfileName;
  client.m_dwReceiverIp = address;
  client.m_strLoginCode = code;
  client.m_strUserName = user;
  host.RecordLoginCode(code);
  host.RecordLogin(address, user);
  host.RememberReceiverNetwork(record.Name());

  host.ShowConnectedPanel(false);
  host.SetClientDisplay();
  // Runs before the status is known, so here a busy receiver does not prevent the switch to the
  // virtual screen, unlike in ConnectByDialog.
  VirtualScreenStep(host);
  SendConnectedCommand(host, env);
  uint8_t status[2] = {0, 0};
  // The status decides whether to project, so a failed query ends the flow before any projection
  // starts.
  if (const int result = client.GetDeviceStatus(status); result < 0) {
    ShowSdkErrorOn(host, result);
    return false;
  }
  ApplyLoginQuality(host);
  host.ApplyLargeLayout();
  if (ReceiverIsFree(status)) {
    host.StartProjection(0);
    host.ApplyLargeLayout();
    host.ApplyLargeLayout();
  } else {
    host.SetUIStateMask(ui_state::kImageStopped);
  }
  host.RefreshUI();
  return true;
}

}  // namespace velmora::app
