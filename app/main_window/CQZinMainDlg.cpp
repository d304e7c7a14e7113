// The main window's life: construction, the ordered set-up, the private messages, the
// system-level messages, the small operations other parts call, and the ordered teardown.
#include "app/main_window/CQZinMainDlg.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "app/serial_frames/serial_command_frame.h"
#include "app/settings/main_settings.h"
#include "desktop/presentation_power_scheme.h"
#include "desktop/virtual_display.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "i18n/translation.h"
#include "platform/gfx/region.h"
#include "platform/ui/dialog_service.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window_icon.h"
#include "skin/CQZButton.h"
#include "skin/CQZImage.h"
#include "skin/SkinBitmaps.h"

namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace velmora::app {

std::atomic<CQZinMainDlg*> g_pMainDlg{nullptr};

namespace {

namespace vp = platform;

constexpr const char* kVolumeAgent = "VolumeAgent";
constexpr const char* kFirewallAppName = "Velmora3";
constexpr const char* kPowerSchemeName = "Velmora3";
constexpr int kDisplayChangeSettleMs = 100;

bool IsVistaToEight(int code) {
  return code >= 16 && code <= 18;
}

// The window's receiver object as the settings see it.
class ClientSettingsTarget final : public SettingsSdkClient {
 public:
  explicit ClientSettingsTarget(JXSClient& client) : client_(client) {}
  void SetJpegQuality(int quality) override { client_.SetJpegQuality(quality); }
  void SetImageCoding(int coding) override { client_.SetImageCoding(coding); }
  int SetLog(const std::string& path, int level, bool append) override {
    return client_.SetLog(path.c_str(), level, append);
  }

 private:
  JXSClient& client_;
};

// Puts two numbers into a catalog text in place of its first two "%d"; nothing else of the text
// is read as a format.
std::string FormatTwoNumbers(std::string text, int first, int second) {
  for (const int value : {first, second}) {
    const size_t at = text.find("%d");
    if (at == std::string::npos)
      break;
    text.replace(at, 2, std::to_string(value));
  }
  return text;
}

// The window calls these without looking; a services struct without them is a wiring fault.
MainWindowServices& Complete(MainWindowServices& services) {
  if (!services.clock || !services.dialogs || !services.connection || !services.system_menu)
    throw std::invalid_argument(
        "the main window needs a clock, the common dialogs, the receiver connection and the "
        "system menu");
  if (!services.settings.registry || !services.settings.current_directory)
    throw std::invalid_argument("the main window needs the settings' registry and current folder");
  if (!services.sdk.make || !services.media_info || !services.os_version_code || !services.spawn)
    throw std::invalid_argument(
        "the main window needs the SDK objects' maker, the MediaInfo library, the version code "
        "and the program starter");
  const WifiConnectionServices& wifi = services.wifi;
  const dialogs::CommonDlgServices& dialog_services = wifi.dialogs;
  if (!services.wlan || !wifi.clock || !wifi.make_watcher || !wifi.lan_connected ||
      !dialog_services.secret_box || !dialog_services.wlan || !dialog_services.registry ||
      dialog_services.local_app_data.empty() || dialog_services.locale.empty() ||
      !dialog_services.login_name || !dialog_services.url_launcher ||
      dialog_services.start_folder.empty())
    throw std::invalid_argument(
        "the main window needs a Wi-Fi backend and the Wi-Fi switch's clock, address watcher, "
        "LAN probe, secret box, Wi-Fi backend, registry, local data folder, locale, login name, "
        "browser launcher and start folder");
  return services;
}

}  // namespace

CQZinMainDlg::CQZinMainDlg(MainWindowServices& services)
    : services_(Complete(services)),
      settings_(std::make_unique<MainSettings>(services.settings)),
      workers_(*services.clock) {
  // The icon is the first frame of a skin strip.
  if (auto strip = LoadSkinBitmap(kIconImage)) {
    const int w = strip->width() / kIconFrames;
    auto icon = std::make_shared<vp::Surface>(w, strip->height());
    vp::Canvas(*icon).Blit(*strip, vp::Rect::FromXywh(0, 0, w, strip->height()), {0, 0});
    icon_ = std::move(icon);
  }
}

CQZinMainDlg::~CQZinMainDlg() {
  // A signal from here on ends nothing more: the exit is under way or done.
  termination_watch_.reset();
  // Events arriving from here on find no window to reach.
  if (m_pClient)
    m_pClient->SetOwner(nullptr, "");
  for (auto& client : m_clients)
    client->SetOwner(nullptr, "");
  // Every worker ends before anything it uses goes. The window may still be there (it ended
  // without its exit): its own messages must not run inside its destructor.
  StopWifiConnection(WifiConnection::StopWait::kBlocking);
  ShutDownWorkers();
  Destroy();
  if (set_up_) {
    // Waits for a Wi-Fi worker the bounded stop left inside a slow library call, then undoes
    // its switch too.
    RestoreWifiConnection();
    StopAudio();
  }
  // A Wi-Fi worker still running (a window that was never set up) is waited for here: it uses
  // the CWlanJoin object.
  wifi_.reset();
  if (m_pWlanJoin) {
    if (!m_strCurrentAP.empty())
      m_pWlanJoin->DeleteFixProfile(m_strCurrentAP, settings_->values().fixed_profile_key);
    m_pWlanJoin.reset();
  }
  if (m_pVirtualDisplay) {
    m_pVirtualDisplay->DeactivateVirtualDisplay();
    m_pVirtualDisplay.reset();
  }
  m_pClient.reset();
  m_pPowerScheme.reset();
  m_pCurrentProfile.reset();
  while (!m_clients.empty())
    m_clients.pop_back();
  back_buffer_.reset();
  if (set_up_ && services_.restore_display_settings)
    services_.restore_display_settings();
  DeleteElements();
  client_log_.Close();
  CQZinMainDlg* self = this;
  g_pMainDlg.compare_exchange_strong(self, nullptr);
}

void CQZinMainDlg::LogLine(int level, const std::string& text) {
  QZ_LOG(&client_log_, level, "%s", text.c_str());
}

void CQZinMainDlg::ShutDownWorkers() {
  // The audio thread ends at its next step; the teardown joins it.
  if (audio_)
    audio_->RequestStop();
  workers_.StopAll(vp::Clock::Duration(5000), [this](const std::string& name) {
    LogLine(LOG_WARN, "Waiting for the worker " + name + " to end");
  });
}

void CQZinMainDlg::DetectVirtualAudio() {
  m_nVacMissing = desktop::CheckMixerInstalled(
      services_.program_files_folder, services_.os_version_code(), [this] {
        services_.dialogs->ShowMessage(common_dlg_mode::kDetectVac, 0, "", "", DialogLook());
      });
}

void CQZinMainDlg::StartAudio() {
  if (!services_.audio || audio_)
    return;
  audio_ = std::make_unique<desktop::AudioPrograms>(*services_.audio, m_nOSCode);
  audio_->StartAudioThread(m_bSendAudio.load() == 1);
}

void CQZinMainDlg::StopAudio() {
  if (!audio_)
    return;
  audio_->Stop();
  audio_.reset();
}

void CQZinMainDlg::OnAutoWifi() {
  OnMenuCommand(kMenuAutoWifi);
}

bool CQZinMainDlg::CreateMainWindow() {
  vp::CreateParams params;
  params.class_name = "Vel_mora3";
  params.title = "Velmora3";
  params.rect = vp::Rect::FromXywh(0, 0, kCompactWidth, kCompactHeight);
  params.style = vp::WS_POPUP;
  if (!Create(params))
    return false;
  OnInitDialog();
  vp::ShowWindow(hwnd(), vp::SW_SHOW);
  return true;
}

int CQZinMainDlg::DoModal() {
  if (!CreateMainWindow())
    return -1;
  const int result = vp::RunModalLoop(hwnd());
  Destroy();
  return result;
}

void CQZinMainDlg::EndDialog(int result) {
  if (!vp::EndModalLoop(hwnd(), result))
    Destroy();
}

bool CQZinMainDlg::OnInitDialog() {
  RecordVolume();
  if (IsVistaToEight(services_.os_version_code()))
    RunVolumeAgent("Volume");
  vp::SetTimer(hwnd(), IDT_AVOIDSCREENSAVING, kAvoidScreenSavingMs);
  if (services_.keep_awake)
    services_.keep_awake->SaveAndSwitchOff();
  m_strFontName = services_.font_installed && services_.font_installed("Microsoft Sans Serif")
                      ? "Microsoft Sans Serif"
                      : "Tahoma";
  if (icon_)
    vp::SetWindowIcon(hwnd(), *icon_);
  vp::SetWindowText(hwnd(), "Velmora3");
  g_pMainDlg.store(this);
  if (!back_buffer_)
    back_buffer_.emplace(kLargeWidth, kLargeHeight, kBackBufferFill);
  vp::SetWindowRgn(hwnd(), vp::Region::RoundRect({0, 0, 321, 87}, 18, 18));
  // The folder of the executable, never the folder the program was started in: the driver
  // library, the volume agent, catalogues and help are taken from here (the settings stay in the
  // start folder).
  m_strAppFolder = services_.settings.app_folder;
  // The one binding of the catalogues, on the UI thread before any other thread runs; every
  // dialog, on whichever thread, translates through it.
  if (i18n::LoadGettextLibrary())
    i18n::InitGettext(m_strAppFolder);
  m_pWlanJoin = std::make_unique<vp::CWlanJoin>(services_.wlan);
  wifi_ = std::make_unique<WifiConnection>(*this, m_pWlanJoin.get(), services_.wifi);
  m_pClient = services_.sdk.Create();
  m_pClient->m_dwReceiverIp = 0;
  m_bUseProfile = 0;
  m_pCurrentProfile.reset();
  ClientSettingsTarget settings_target(*m_pClient);
  settings_->ReadSettings(&settings_target);
  m_bLargeUI = settings_->values().m_bLargeUI ? 1 : 0;
  m_bSendAudio.store(settings_->values().m_bSendAudio ? 1 : 0);
  ReportUnreadableSettings();
  m_nVolume = m_bLargeUI ? 96 : 49;
  CreateSkinElements();
  if (services_.open_firewall)
    services_.open_firewall(kFirewallAppName, m_strAppFolder + "/Velmora3");
  const vp::Rect desktop = vp::GetDesktopRect();
  screen_width_ = desktop.Width();
  screen_height_ = desktop.Height();
  vp::MoveWindow(
      hwnd(),
      vp::Rect::FromXywh((screen_width_ - kCompactWidth) / 2, (screen_height_ - kCompactHeight) / 3,
                         kCompactWidth, kCompactHeight),
      true);
  settings_->OpenLog(settings_target);
  if (settings_->values().m_bSendAudio) {
    DetectVirtualAudio();
    if (m_nVacMissing != 0) {
      for (CQZin* e : m_vecChildren) {
        if (e->m_strName == "QZINMAIN_AUDIO_BUTTON")
          if (auto* b = dynamic_cast<CQZButton*>(e))
            b->SetState(SKIN_BUTTON_DISABLED);
      }
    }
  }
  settings_->ClearLogPathValue();
  m_nOSCode = services_.os_version_code();
  StartAudio();
  settings_->OpenClientLog(client_log_);
  // Desktop composition has no counterpart on X11: nothing to switch off.
  vp::SetTimer(hwnd(), IDT_SIGNAL_IMAGE_CHANGE, kSignalImageMs);
  if (services_.extended_display) {
    m_pVirtualDisplay = std::make_unique<desktop::VirtualDisplay>(*services_.extended_display);
    if (m_nOSCode >= 12 && m_nOSCode <= 18)
      m_pVirtualDisplay->SetUp(m_nOSCode, m_strAppFolder);
  }
  if (services_.power)
    m_pPowerScheme =
        std::make_unique<desktop::PresentationPowerScheme>(*services_.power, m_nOSCode);
  m_bConnectionLost = 0;
  m_strLastSsid.clear();
  wifi_->ForgetLastConnection();
  ResetWifiRestoreKeys();
  if (settings_->values().m_bAutoPowerManager && m_pPowerScheme)
    m_pPowerScheme->ActivatePresentationPowerScheme(kPowerSchemeName);
  if (settings_->values().m_bCapLayer)
    EnableLayerCapture();
  if (settings_->values().m_bLayeredDialogs)
    SetLayeredOpaque();
  m_pClient->SetOwner(this, CQZJXSClientEx::kOwnerClass);
  if (settings_->values().m_bSendAudio) {
    SetVolume();
    MuteLocalVolumed(true);
  }
  // Armed once the set-up's pauses are over: they keep the window's messages running, and the
  // start-up search must not begin inside the set-up.
  vp::SetTimer(hwnd(), IDT_APSEARCH, kApSearchMs);
  set_up_ = true;
  // A signal that came during the set-up waits in the signal queue and is handled now.
  if (services_.termination_signals) {
    termination_watch_ = std::make_unique<vp::TerminationSignalWatch>(
        *services_.termination_signals, [window = hwnd()](int signal_number) {
          vp::PostMessage(window, kTerminationSignalMessage, static_cast<vp::WParam>(signal_number),
                          0);
        });
  }
  // A first start given switches carries them out now that the window is set up; posted, so
  // the start-up search (a timer) comes after it.
  if (services_.read_command_file_at_start)
    vp::PostMessage(hwnd(), vp::WM_COMMAND, IDC_READ_COMMANDFILE, 0);
  return true;
}

CommonDialogLook CQZinMainDlg::DialogLook() const {
  return {settings_->values().m_bLayeredDialogs, m_strAppFolder, m_strFontName};
}

bool CQZinMainDlg::ShowsOwnLoginCode() const {
  return m_pClient && !m_pClient->m_strLoginCode.empty() &&
         m_pClient->m_strLoginCode != settings_->values().built_in_login_code;
}

vp::LResult CQZinMainDlg::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_COMMAND:
      if (w == IDC_READ_COMMANDFILE || w == IDC_APCONNECT_NOTIFY) {
        OnPrivateCommand(w, l);
      } else if ((w >= 2001 && w <= 2042) || w == 2047 || w == 2048 || (w >= 2050 && w <= 2059)) {
        OnMenuCommand(static_cast<int>(w));
      }
      break;
    case vp::WM_SYSCOMMAND:
      OnSysCommand(static_cast<uint32_t>(w));
      return 0;
    case vp::WM_CLOSE:
      // The desktop's close button: the same exit as the window's own.
      OnExit();
      return 0;
    case vp::WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<uint32_t>(w), vp::PointFromLParam(l));
      return 0;
    case vp::WM_MOUSEMOVE:
      OnMouseMove(static_cast<uint32_t>(w), vp::PointFromLParam(l));
      return 0;
    case vp::WM_LBUTTONUP:
      OnLButtonUp(static_cast<uint32_t>(w), vp::PointFromLParam(l));
      return 0;
    case vp::WM_PAINT:
      OnPaint();
      return 0;
    case vp::WM_ERASEBKGND:
      return 1;
    case vp::WM_SHOWWINDOW: {
      const vp::LResult r = DefWindowProc(message, w, l);
      RedrawIfIdle();
      return r;
    }
    case vp::WM_DESTROY:
      OnDestroy();
      break;
    case vp::WM_DISPLAYCHANGE:
      OnDisplayChange(vp::LowWordSigned(l), vp::HighWordSigned(l));
      break;
    case vp::WM_TIMER:
      OnTimer(w);
      return 0;
    case kRefreshMessage:
      refresh_posted_.store(false);
      RefreshUI();
      return 0;
    case kTerminationSignalMessage:
      OnTerminationSignal(static_cast<int>(w));
      return 0;
    case kStartupStepMessage:
      startup_search_.OnStepMessage(w);
      return 0;
    default:
      break;
  }
  return DefWindowProc(message, w, l);
}

void CQZinMainDlg::OnMenuCommand(int id) {
  services_.system_menu->OnMenuCommand(*this, id);
}

void CQZinMainDlg::OnPrivateCommand(vp::WParam w, vp::LParam l) {
  if (w == IDC_READ_COMMANDFILE) {
    ReadCommandFile();
    return;
  }
  if (l == kApConnectNotManaged) {
    vp::MessageBox(hwnd(), i18n::LoadTranslatedString(65320), "", vp::MB_OK);
    OnAutoWifi();
  }
  vp::KillTimer(hwnd(), IDT_WLANJOINUPDATE);
  startup_search_.StartDeviceSearch();
}

void CQZinMainDlg::OnSysCommand(uint32_t id) {
  if (id == SC_CLOSE)
    OnExit();
}

void CQZinMainDlg::OnPaint() {
  vp::PaintScope paint(hwnd());
  vp::Canvas* canvas = paint.canvas();
  if (!canvas)
    return;
  if (vp::IsIconic(hwnd())) {
    if (icon_) {
      const vp::Rect client = vp::GetClientRect(hwnd());
      canvas->Blit(
          *icon_, icon_->bounds(),
          {(client.Width() - icon_->width() + 1) / 2, (client.Height() - icon_->height() + 1) / 2});
    }
    return;
  }
  if (m_bPaintIdle.load() == 1 && back_buffer_)
    canvas->Blit(*back_buffer_, vp::GetClientRect(hwnd()), {0, 0});
}

void CQZinMainDlg::OnDestroy() {
  pauses_end_.Set();
  vp::KillTimer(hwnd(), IDT_SIGNAL_IMAGE_CHANGE);
  DeleteElements();
}

void CQZinMainDlg::DeleteElements() {
  connection_image_ = nullptr;
  DeleteChildren();
}

vp::LResult CQZinMainDlg::OnDisplayChange(int width, int height) {
  if (m_bIgnoreDisplayChange == 1)
    return 0;
  screen_width_ = width;
  screen_height_ = height;
  if (!PauseStep(vp::Clock::Duration(kDisplayChangeSettleMs)))
    return 0;
  if (settings_->values().m_bVirtualScreen && m_pVirtualDisplay)
    m_pVirtualDisplay->ActivateVirtualDisplay();
  const int state = SdkState();
  if (state != SDK_STATE_IMAGE && state != SDK_STATE_IMAGE_PAUSED)
    return 0;
  m_pClient->StopPlayImage();
  const int started = m_pClient->StartPlayImage(static_cast<PlayPosition>(m_nPlayPosition));
  if (state == SDK_STATE_IMAGE_PAUSED)
    m_pClient->PausePlayImage();
  if (started < 0) {
    m_dwUIState.store(ui_state::kImageStopped);
    m_bSending = 0;
    ApplyPanelMode(kPanelPresentation);
    RefreshUI();
  }
  return 0;
}

int CQZinMainDlg::SdkState() const {
  return m_pClient ? m_pClient->GetState() : SDK_STATE_DISCONNECTED;
}

bool CQZinMainDlg::HasDisplayMode(int width, int height) {
  return services_.display_modes && services_.display_modes->Has(width, height);
}

void CQZinMainDlg::SetClientDisplay() {
  int w = 0, h = 0;
  m_pClient->GetDeviceResolution(&w, &h);
  if (!HasDisplayMode(w, h)) {
    w = 1024;
    h = 768;
    if (!HasDisplayMode(w, h))
      return;
  }
  const vp::Rect desktop = vp::GetDesktopRect();
  screen_width_ = desktop.Width();
  screen_height_ = desktop.Height();
  m_iClientWidth = screen_width_;
  m_iClientHeight = screen_height_;
  if (w < screen_width_ || h < screen_height_) {
    switch (settings_->values().m_nChangeDisplay) {
      case 0:
        m_iClientWidth = w;
        m_iClientHeight = h;
        break;
      case 2: {
        CommonDialogLook look = DialogLook();
        look.layered = false;  // this question is never layered
        const int answer =
            services_.dialogs
                ->ShowMessage(9, 4, i18n::LoadTranslatedString(65291),
                              FormatTwoNumbers(i18n::LoadTranslatedString(65274), w, h), look)
                .answer;
        if (answer == 1) {
          m_iClientWidth = w;
          m_iClientHeight = h;
        }
        break;
      }
      default:
        break;
    }
  }
  const bool vista = IsVistaToEight(services_.os_version_code());
  m_pClient->SetClientDisplay(m_iClientWidth, m_iClientHeight, vista, false, true);
  char line[96];
  std::snprintf(line, sizeof line, "SetClientDisplay, m_iClientWidth:%d , m_iClientHeight:%d",
                m_iClientWidth, m_iClientHeight);
  LogLine(LOG_INFO, line);
  if (vista && services_.set_accel)
    services_.set_accel(settings_->values().m_bCapLayer ? 0 : 5);
}

void CQZinMainDlg::SetVolume() {
  if (!IsVistaToEight(services_.os_version_code()))
    return;
  LogLine(LOG_INFO, "\\SetVolume");
  LogLine(LOG_INFO, "\tVolumeAgent file name:" + VolumeAgentPath());
  RunVolumeAgent("Volume");
  LogLine(LOG_INFO, "\tVolume complete");
}

void CQZinMainDlg::RestoreVolume() {
  LogLine(LOG_INFO, "\\RestoreVolume");
  if (!IsVistaToEight(services_.os_version_code()))
    return;
  LogLine(LOG_INFO, "\tVolumeAgent file name:" + VolumeAgentPath());
  // A program that is missing or fails changes nothing here; it is not waited for.
  RunVolumeAgent("Restore");
  LogLine(LOG_INFO, "\tVolume complete");
}

void CQZinMainDlg::RecordVolume() {
  if (!IsVistaToEight(services_.os_version_code()))
    return;
  RunVolumeAgent("Record");
}

void CQZinMainDlg::MuteLocalVolumed(bool mute) {
  LogLine(LOG_INFO, "\tMuteLocalVolumed");
  if (!IsVistaToEight(services_.os_version_code()))
    return;
  LogLine(LOG_INFO,
          "\tVolumeAgent file name:" + VolumeAgentPath() + ", Mute:" + std::to_string(mute));
  const char* argument = mute ? "Mute" : "UnMute";
  RunVolumeAgent(argument);
  if (!PauseStep(vp::Clock::Duration(1000)))
    return;
  RunVolumeAgent(argument);
  if (!PauseStep(vp::Clock::Duration(300)))
    return;
  RunVolumeAgent(argument);
  LogLine(LOG_INFO, "\tMute complete");
}

std::string CQZinMainDlg::VolumeAgentPath() const {
  return services_.settings.app_folder + "/" + kVolumeAgent;
}

void CQZinMainDlg::RunVolumeAgent(const char* argument) {
  // Without a program folder there is no volume agent: a relative or root path would run
  // whatever stands there.
  if (services_.settings.app_folder.empty() || services_.settings.app_folder.front() != '/')
    return;
  services_.spawn(VolumeAgentPath(), {argument});
}

bool CQZinMainDlg::FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

uint64_t CQZinMainDlg::GetFileSizeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return 0;
  return static_cast<uint64_t>(st.st_size);
}

void CQZinMainDlg::SendUartCommand(int command, const uint8_t* data, int length) {
  if (!m_pClient)
    return;
  app::SendUartCommand(*m_pClient, &client_log_, length, length > 0 && data ? data[0] : 0,
                       static_cast<uint8_t>(command));
}

void CQZinMainDlg::SendSerialCommand2() {
  SendUartCommand(2, nullptr, 0);
  m_pClient->m_bPowerOn = 0;
  // The projector change refreshes the power button; the rest of the mask (pause, repeat, the
  // connection) stays for the parts that read it.
  RefreshProjectorButton();
  RedrawIfIdle();
}

void CQZinMainDlg::RunExitSteps() {
  // A search, login, list or Wi-Fi switch running below this handler ends instead of going on.
  SetExitConfirming(true);
  StopWifiConnection();
  if (m_pClient)
    m_pClient->Logout();
  const std::string common_title = "Kestrane_common";
  if (const vp::Hwnd common = vp::FindWindow(nullptr, &common_title))
    vp::PostMessage(common, vp::WM_COMMAND, IDC_CLOSE_COMMONDLG, 0);
  services_.dialogs->CancelOpenDialogs();
  // The power scheme first: here both it and the keep-awake settings hold the screen saver, and
  // the one set up first keeps the values from before the program.
  if (settings_->values().m_bAutoPowerManager && m_pPowerScheme)
    m_pPowerScheme->RestoreSavedPowerScheme();
  if (services_.keep_awake)
    services_.keep_awake->Restore();
  EndDialog(vp::IDOK);
}

void CQZinMainDlg::DisconnectReceiverSteps() {
  if (m_pClient) {
    m_pClient->StopR5MX();
    m_pClient->StopPlayImage();
    m_pClient->StopVideoFile();
  }
  vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
  m_fTimeBallPos = 0;
  if (m_pClient) {
    m_pClient->Logout();
    m_pClient->m_strLoginCode.clear();
    m_pClient->m_dwReceiverIp = vp::kIpv4None;
  }
  m_bSending = 0;
  m_dwUIState.store(0);
  // The top background back to the plain one.
  if (CQZin* background = FindById(10001))
    SetElementImage(*background, 5009);
  RefreshUI();
}

void CQZinMainDlg::PostUIState(uint32_t mask) {
  m_dwUIState.store(mask);
  if (!refresh_posted_.exchange(true))
    vp::PostMessage(hwnd(), kRefreshMessage);
}

void CQZinMainDlg::UpdateUIStateBits(uint32_t set_bits, uint32_t clear_bits) {
  uint32_t old = m_dwUIState.load();
  while (!m_dwUIState.compare_exchange_weak(old, (old | set_bits) & ~clear_bits)) {
  }
  if (!refresh_posted_.exchange(true))
    vp::PostMessage(hwnd(), kRefreshMessage);
}

}  // namespace velmora::app
