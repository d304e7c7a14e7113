// The program's main window: a borderless, round-cornered skinned window carrying the projection
// controls. It owns its skin elements, its back buffer, its SDK objects and its workers; what it
// needs from outside comes in one MainWindowServices; the login and search, the system menu and
// the common dialogs, built on top of the window, are reached through the interfaces there.
//
// Threads: everything here runs on the UI thread that created the window, except
// PostUIState/UpdateUIStateBits, which SDK, search and reconnect threads call: they change the
// atomic state mask and post one refresh to the UI thread, which draws; and the SdkEventOwner
// calls, which the SDK object makes on its threads: they read atomics or post the event to the
// UI thread, where OnSdkEvent reacts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JXSClientSDK/JXPClient/DeviceRecord.h"
#include "JXSClientSDK/JXPClient/Logger.h"
#include "app/command_file/command_file_reader.h"
#include "app/main_window/main_window_services.h"
#include "app/main_window/owned_workers.h"
#include "app/main_window/startup_search.h"
#include "app/main_window/startup_search_host.h"
#include "app/main_window/ui_state.h"
#include "app/sdk_client/exit_close_gate.h"
#include "app/sdk_client/sdk_event_owner.h"
#include "app/system_menu/system_menu_host.h"
#include "app/wifi_connection/wifi_connection.h"
#include "dialogs/common_dialog/server_list_entry.h"
#include "dialogs/layout/skin_layout_record.h"
#include "platform/gfx/surface.h"
#include "platform/ui/dialog_service.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/wifi/wlan_join.h"
#include "skin/CQZContainer.h"
#include "skin/CQZImageDrawing.h"
#include "skin/SkinOwner.h"

class CQZButton;
class CQZImage;
class CQZText;

namespace velmora::desktop {
class VirtualDisplay;
class PresentationPowerScheme;
}  // namespace velmora::desktop

namespace velmora::app {

class MainSettings;

// What the media-file choice does with a file, by the last three characters of its name.
enum class MediaFileKind { kNotPlayed, kAudio, kVideo };
MediaFileKind ClassifyMediaFile(const std::string& path);
// The chooser's filters: the receiver's media patterns with MP3, WMA and WAV, and all files.
platform::OpenFileRequest MediaFileRequest(const std::string& receiver_patterns);

class CQZinMainDlg : public platform::Window,
                     public SkinOwner,
                     public SkinMainWindowOwner,
                     public CQZContainer,
                     public SdkEventOwner,
                     public WifiConnectionOwner,
                     public SystemMenuHost,
                     public StartupSearchHost {
 public:
  static constexpr int kCompactWidth = main_window_size::kCompactWidth;
  static constexpr int kCompactHeight = main_window_size::kCompactHeight;
  static constexpr int kLargeWidth = main_window_size::kLargeWidth;
  static constexpr int kLargeHeight = main_window_size::kLargeHeight;
  static constexpr int kBackgroundImage = 5000;
  static constexpr platform::Color kBackBufferFill = 0xFF000000;
  static constexpr int kIconImage = 5178;
  static constexpr int kIconFrames = 3;
  // Posted to itself when a worker changed the state mask.
  static constexpr uint32_t kRefreshMessage = platform::WM_APP + 0x19;
  // Posted to itself when a termination signal came (wparam: its number).
  static constexpr uint32_t kTerminationSignalMessage = platform::WM_APP + 0x1A;

  explicit CQZinMainDlg(MainWindowServices& services);
  ~CQZinMainDlg() override;

  // Creates the window, runs the set-up and shows it; false when the window cannot be created.
  bool CreateMainWindow();
  // CreateMainWindow, then the modal loop until EndDialog or a close; the window is destroyed
  // before this returns. Returns the loop's result.
  int DoModal();
  void EndDialog(int result);

  // ---- Lifecycle and private messages ----
  platform::LResult OnDisplayChange(int width, int height);
  void SetClientDisplay() override;
  void SetVolume() override;
  void MuteLocalVolumed(bool mute) override;
  static bool FileExists(const std::string& path);
  void SendSerialCommand2();
  // A projector command through the receiver's serial line: `length` data bytes (0 or 1) of
  // which `data` holds the first. Nothing is sent without an SDK object.
  void SendUartCommand(int command, const uint8_t* data, int length) override;

  // ---- Buttons and projection controls ----
  // A busy window ignores the clicks that need the SDK: an action runs, the SDK waits for an
  // answer or a search runs.
  bool IsUiBusy();
  bool StartProjection(int position) override;
  bool TogglePause();
  bool StopProjection() override;
  bool ToggleMediaPause();
  bool StopMediaPlay();
  bool PlayMediaFile(const std::string& path);
  // The common dialog's error mode, modal; no answer is read.
  void ShowErrorMessage(const std::string& title, const std::string& text) override;
  // Switches the automatic Wi-Fi management over, as the menu command does.
  void OnAutoWifi();
  // The window's own message for an SDK error code (nothing for codes without one).
  void ShowSdkError(int code);
  // The exit command: the question while something plays, then the shut-down steps in order.
  void OnExit() override;
  // The outside volume program of the program folder with "Restore" or "Record", on version
  // codes 16 to 18 only; not waited for.
  void RestoreVolume();
  void RecordVolume();

  // ---- Sliders, mouse and keys ----
  void OnSliderClick(int x, int y);

  // ---- Capture-layer switch ----
  void EnableLayerCapture() override;
  void DisableLayerCapture() override;

  // ---- The receiver's events (UI thread) ----
  void OnSdkEvent(const SdkEventMessage& event);
  // SdkEventOwner (SDK threads).
  void PostSdkEvent(const SdkEventMessage& event) override;
  bool IsSendAudioOn() const override { return m_bSendAudio.load() != 0; }
  bool IsCommandFileSeen() const override { return m_bCommandFileSeen.load() != 0; }
  bool IsPowerOnPending() const override { return m_bPowerOnPending.load() != 0; }
  // The profile the presenter picked: the next login and Wi-Fi switch use it.
  void UseProfile(const dialogs::ProfileRecord& profile) override;
  // No reconnect worker runs, or the running one has made its last attempt.
  bool IsReconnectDone() const { return m_bReconnectDone.load() != 0; }
  // Applies the Advanced Screen Capture setting again for a new receiver: the layer switch by the
  // receiver's setting.
  void ReapplyCaptureLayer() override;
  // Menu commands (WM_COMMAND 2001-2042 and 2047-2059), carried out by the system menu.
  void OnMenuCommand(int id);
  CommonDialogLook DialogLook() const override;

  // ---- Layout, panels and UI state ----
  void ApplyPanelMode(int panel_mode) override;
  void SetStatusImages(int status_look) override;
  void RefreshUI() override;
  void RedrawItems();
  void RedrawIfIdle() override;
  void PaintBackBuffer() override;
  void ApplyLargeLayout() override;
  void ApplyCompactLayout();
  void SwapConnectionImage();
  void SetLayeredOpaque() override;
  void ClearLayered() override;
  // The time ball's position, kept on its bar.
  float GetTimeBallPos() const;

  // The state mask (ui_state.h; any thread) and the panel shown (kPanel...).
  uint32_t UIState() const override { return m_dwUIState.load(); }
  int PanelMode() const { return m_nPanelMode; }
  // A play this window started (or the receiver reported) runs: image or media.
  bool IsSending() const { return m_bSending != 0; }
  // Any thread: the new mask (or bits set and cleared) and one refresh posted to the UI thread.
  void PostUIState(uint32_t mask) override;
  void UpdateUIStateBits(uint32_t set_bits, uint32_t clear_bits);

  // ---- Command file (from a second start) ----
  // The index in m_clients of the object for this dotted address; -1 when there is none.
  int FindClientIndex(const std::string& address) const;
  // The same, making and connecting the object when there is none; -1 when the receiver cannot
  // be reached.
  int FindOrCreateClient(const std::string& address);
  // The command file's SDK objects, one for each receiver it named, in the order they were made.
  int CommandFileClientCount() const { return static_cast<int>(m_clients.size()); }
  CQZJXSClientEx& CommandFileClient(int index) { return *m_clients[index]; }

  // ---- Layout size and restart (the "UI Size" and "Number of Profiles to Display" commands) ----
  // Handles menu commands 2047, 2048 and 2050-2059; false for any other id.
  bool OnLayoutSizeCommand(int id) override;

  // ---- Media file ----
  // Lets the user choose a video or audio file to play: its full path, or empty when nothing is to
  // be played. Sets m_bAudioFile and, for a probed video, m_nMediaDuration.
  std::string ChooseMediaFile();

  // ---- Wi-Fi switch and way back ----
  // Moves the PC onto the current profile's network, the last one (after a lost connection) or
  // one the user picks; an ApConnectResult, or 0 without a Wi-Fi library. Keeps the window
  // running meanwhile.
  int ConnectAccessPoint();
  // m_bExitConfirming, told to the Wi-Fi switch too: its wait ends while the exit runs.
  void SetExitConfirming(bool confirming);
  // Joins the network in use before the first switch of this run, once; true when it did.
  bool RestoreWifiConnection();
  void ResetWifiRestoreKeys();

  // WifiConnectionOwner
  platform::Hwnd MainWindow() override { return hwnd(); }
  std::string ReadJxsIniText(const std::string& key) override;
  // Also the system menu's writes: a failure is logged, and told to the user once a run.
  void WriteJxsIniValue(const std::string& key, const std::string& value) override;

  // ---- Timers ----
  // The start-up search (IDT_APSEARCH) is under way: a step runs or is due.
  bool IsStartupSearchRunning() const { return startup_search_.running(); }
  void StepAnimation(int which);

  // ---- Elements ----
  CQZin* FindElement(const std::string& name) const;
  CQZButton* Button(int ctrl_id) const;
  CQZImage* Image(int ctrl_id) const;
  const std::vector<dialogs::SkinLayoutRecord>& layout() const { return layout_; }
  OwnedWorkers& workers() { return workers_; }
  MainWindowServices& services() { return services_; }
  MainSettings& settings() { return *settings_; }
  Logger& client_log() { return client_log_; }

  // SkinOwner
  platform::Hwnd OwnerWindow() const override { return hwnd(); }
  platform::Surface* BackBuffer() override { return GetMemoryDC(); }
  SkinMainWindowOwner* AsMainWindow() override { return this; }

  // SkinMainWindowOwner
  int DoEvent(int event_code, CQZin* element) override;
  void OnVolumeBallMoved(int volume) override;
  void OnTimerBallMoved(int position) override;
  void SetVideoVolume(int volume) override;
  int SeekVideo(int position) override;
  bool IsLargeUI() const override { return m_bLargeUI != 0; }
  bool ShowsOwnLoginCode() const override;
  uint8_t ClientPowerOn() const override { return m_pClient ? m_pClient->m_bPowerOn.load() : 0; }
  void SetProjectorPower(uint8_t value) override { m_byProjectorPower = value; }

 protected:
  platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override;

 private:
  // ---- Reached only from the window's own messages, handlers and steps ----
  bool OnInitDialog();
  void OnSysCommand(uint32_t id);
  bool HasDisplayMode(int width, int height);
  static uint64_t GetFileSizeOf(const std::string& path);
  platform::Surface* GetMemoryDC() { return back_buffer_ ? &*back_buffer_ : nullptr; }
  bool RefreshProjection();
  void ToggleMute();
  // Sets m_nVacMissing from the audio mixer's folder; when it is missing, the "Detect VAC"
  // notice is shown.
  void DetectVirtualAudio();
  // Starts the sound routing's outside programs on the window's audio thread (set-up).
  void StartAudio();
  // Stops and joins the audio thread, then stops the outside programs (teardown).
  void StopAudio();
  // A termination signal: the exit without its question (an open one is closed and the exit
  // goes on), as nobody may be there to answer it.
  void OnTerminationSignal(int signal_number);
  // The exit's steps once it is decided: log out, close the common dialogs as cancelled, put the
  // screen-saver and power settings back, end the modal loop.
  void RunExitSteps();
  // 1: the volume slider, 2: the time slider.
  void RedrawSlider(int kind);
  void OnLButtonDown(uint32_t flags, platform::Point point);
  void OnMouseMove(uint32_t flags, platform::Point point);
  void OnLButtonUp(uint32_t flags, platform::Point point);
  bool PreTranslateMessage(platform::Message& message) override;
  // The disconnect of the menu's search command and the reconnect button: stops play and media,
  // logs out, forgets the code and the address, shows the disconnected look.
  void DisconnectReceiverSteps();
  void CreateSkinElements();
  void RefreshImageButtons();
  void RefreshMediaButtons();
  // Refreshes the power button alone after a projector change, leaving the state mask as it is.
  void RefreshProjectorButton();
  void BlitBackBuffer();
  void RefreshSplitScreenButton();
  // Reads the command file and carries its action out; a request during a read runs after it.
  void ReadCommandFile();
  // Ends a running switch (its open dialog cancelled), waiting a bounded time for it (the window
  // running meanwhile unless the teardown asks otherwise); a late worker is logged.
  void StopWifiConnection(WifiConnection::StopWait wait = WifiConnection::StopWait::kPumping);
  // A switch's worker runs: m_pWlanJoin is its alone until it ends (UI thread).
  bool IsWifiSwitchRunning() override;
  void OnTimer(uintptr_t timer_id);
  void SetElementImage(CQZin& element, int bitmap_id);
  void SetElementRect(CQZin& element, int x, int y, int w, int h);

  // The host operations are reached through the hosts only.
  // SystemMenuHost (the other operations the menu uses are the window's own, above)
  DialogOutcome ShowMessage(int mode, int message_icon, const std::string& title,
                            const std::string& text) override;
  CQZJXSClientEx* Client() override { return m_pClient.get(); }
  JxsSettings& SettingValues() override;
  std::string SettingsPath() override;
  std::string ProgramFolder() const override { return m_strAppFolder; }
  int OsVersionCode() const override { return m_nOSCode; }
  Logger& ClientLog() override { return client_log_; }
  platform::Clock& Clock() override { return *services_.clock; }
  bool PauseStep(platform::Clock::Duration length) override;
  bool IsMediaRepeatOn() const override { return m_bRepeat != 0; }
  uint32_t ServerIp() const override { return m_dwServerIp; }
  std::string LoginCode() const override { return m_strLoginCode; }
  int ImagePlayPosition() const override { return m_nPlayPosition; }
  int SelectedPlayPosition() const override { return m_nSelectedPosition; }
  bool IsStartingProjection() const override { return m_bStartingProjection == 1; }
  void MarkStartingProjection(bool starting) override { m_bStartingProjection = starting ? 1 : 0; }
  void ShowImagePlayStopped() override;
  void IgnoreDisplayChanges(bool ignore) override { m_bIgnoreDisplayChange = ignore ? 1 : 0; }
  desktop::VirtualDisplay* VirtualDisplay() override { return m_pVirtualDisplay.get(); }
  void SetCaptureAccel(int level) override;
  void SetCaptureDirectDraw(bool on) override;
  bool FindVirtualAudio() override;
  void SetSendAudio(bool on) override;
  void ToggleMediaRepeat() override;
  void ShowLoginCode() override;
  void ResetConnection() override;
  void DisconnectAndSearchAgain() override;
  void UsePresentationPowerScheme(bool on) override;
  void DeleteFixedWifiProfile(const std::string& profile_name) override;
  bool IsExitConfirmSkipped() const override { return m_bSkipExitConfirm != 0; }
  void SkipExitConfirm() override { m_bSkipExitConfirm = 1; }

  // ReceiverSearchHost (with LoginHost; the other operations are the window's own, above)
  bool IsExitConfirming() const override { return m_bExitConfirming.load() == 1; }
  bool IsFromServerList() const override { return m_bFromServerList != 0; }
  void SetFromServerList(bool from_list) override { m_bFromServerList = from_list ? 1 : 0; }
  const dialogs::ProfileRecord* CurrentProfile() const override { return m_pCurrentProfile.get(); }
  void SetUseProfile(bool use) override { m_bUseProfile = use ? 1 : 0; }
  void TakeClientEvents() override;
  void RecordLogin(uint32_t server_ip, const std::string& user_name) override;
  void RecordLoginCode(const std::string& code) override { m_strLoginCode = code; }
  void RememberReceiverNetwork(const std::string& ssid) override { m_strLastSsid = ssid; }
  void SetUIStateMask(uint32_t mask) override { m_dwUIState.store(mask); }
  void ShowLoginLook() override;
  void ShowLoginFailureLook() override;
  void ShowConnectedPanel(bool set_panel_mode) override;
  void ApplyQuality(bool best) override;
  void SwitchToVirtualScreen() override;
  bool BeginSearch() override { return m_bSearching.exchange(1) == 0; }
  void EndSearch() override { m_bSearching.store(0); }
  int DiscoverReceivers(std::vector<DeviceRecord>* found, const std::atomic<bool>* stop) override;
  bool StartSearchWorker(std::function<void(platform::ThreadStop&)> body) override;
  void StopSearchWorker() override;
  void KeepSearchResult(std::vector<DeviceRecord> receivers,
                        std::vector<dialogs::ServerListEntry> entries) override;
  const std::vector<DeviceRecord>& FoundReceivers() const override { return m_vecDevices; }
  const std::vector<dialogs::ServerListEntry>& ServerEntries() const override {
    return m_vecServerEntries;
  }
  void ReorderFoundReceivers(std::vector<DeviceRecord> receivers) override;
  int SelectedServer() const override { return m_nSelectedServer; }
  void SelectServer(int index) override { m_nSelectedServer = index; }
  void MarkReconnectDone(bool done) override { m_bReconnectDone.store(done ? 1 : 0); }
  bool IsManualReconnect() const override { return m_bManualReconnect.load() != 0; }
  void EndManualReconnect() override { m_bManualReconnect.store(0); }
  void StopReconnectWorker() override;
  void SetImagePlayPosition(int position) override { m_nPlayPosition = position; }
  void ClearConnection() override;
  void DisconnectForNewSearch() override;
  // StartupSearchHost
  bool CanRunStartupStep() override;
  std::unique_ptr<ProfilePicker> PrepareProfilePicker() override;
  bool UsesProfile() const override { return m_bUseProfile == 1; }
  bool StartWifiSwitch(std::function<void()> finished) override;
  int FinishWifiSwitch() override;
  bool IsWifiServiceOn() override;
  void ShowNoWifiServiceMessage() override;
  bool ConnectWithCurrentProfile() override;
  bool LoginWithDialogAt(const std::string& address) override;
  void ConnectFromServerList(std::optional<std::vector<DeviceRecord>> found) override;
  void ApplyLoginQuality() override;
  void RunVirtualScreenStep() override;
  void ShowLoginFailure() override;

  void LogLine(int level, const std::string& text);
  void OnPaint();
  void OnDestroy();
  void OnPrivateCommand(platform::WParam w, platform::LParam l);
  // The Wi-Fi switch's request from the window's state.
  ApConnectRequest MakeApConnectRequest();
  // A jxs.ini that could not be read at set-up or written: the line logged every time, the
  // message shown (from the window's loop) the first time of the run only.
  void ReportUnreadableSettings();
  void ReportSettingsProblem(const std::string& log_line, const std::string& text);
  // The volume agent beside the program, and one run of it with the argument (none without an
  // absolute program folder).
  std::string VolumeAgentPath() const;
  void RunVolumeAgent(const char* argument);
  void SetTitleButtonsCompact(bool show);
  // The login looks' status picture and title-row buttons.
  void ShowStatusImage(int image);
  void ShowTitleButtons();
  std::unique_ptr<CQZin> InitElement(const dialogs::SkinLayoutRecord& record);
  void InitButtonElement(CQZButton& button, const dialogs::SkinLayoutRecord& record);
  void InitTextElement(CQZText& text, const dialogs::SkinLayoutRecord& record);
  void InitImageElement(CQZImage& image, const dialogs::SkinLayoutRecord& record);
  void FillElement(CQZin& element, const dialogs::SkinLayoutRecord& record);
  // The back buffer as the window starts: black under the window's own background image.
  void PaintBackground();
  // After a layout switch: the back buffer painted anew (the other layout's pictures would stay
  // where no element of this one draws) and shown, when no redraw runs.
  void RepaintAllIfIdle();
  void RefreshImageButtonsFor(uint32_t mask);
  void DeleteElements();
  int SdkState() const;
  // The SDK reports an image or media play (running or paused).
  bool SdkStillPlays() const;
  void ShutDownWorkers();
  // The exit's stop of the workers: bounded, the window running meanwhile; a late worker is
  // logged and joined by ShutDownWorkers when the window goes.
  void StopWorkersForExit();
  // Runs a click that needs the SDK: nothing when the window is busy, else the action marked
  // as running, then the refresh, then a lost connection heard meanwhile.
  void RunAction(const std::function<void()>& action);
  void DispatchClick(CQZin* element);
  void OnPowerButton(CQZin* element);
  void OnVideoPlay();
  void OnOpenFile();
  // SDK errors of the facade's last call.
  void ShowClientError();
  uint32_t MaskWithMediaBits(uint32_t mask);
  void SwitchLayerCapture(bool on);
  void OnStartPlayImageEvent();
  void OnStopVideoEvent();
  // A lost connection: handled now, kept for the end of the exit, or kept for the end of the
  // SDK wait the UI thread is in.
  void OnConnectCloseEvent();
  // The SDK gave the picture up (its image connection stalled, or was lost and not rebuilt):
  // handled as a lost connection that first ends the session and shows why.
  void OnSendIBErrorEvent(int code);
  void RunConnectCloseSequence();
  // An image loss's first step, before the reconnection starts: the logout.
  void EndSessionAfterImageLoss();
  void RunCloseHeldDuringWait();
  bool InSdkWait();

  // ---- State (names as the rest of the program knows them; the flows reach it through their
  // hosts) ----
  int m_nPanelMode = kPanelPresentation;
  int m_nVolume = 49;
  std::atomic<uint8_t> m_bPaintIdle{1};
  uint8_t m_bIsDeviceNotice = 1;
  std::atomic<uint32_t> m_dwUIState{0};
  std::string m_strAppFolder;
  std::string m_strFontName;
  std::unique_ptr<CQZJXSClientEx> m_pClient;
  std::unique_ptr<desktop::AudioPrograms> audio_;
  std::vector<std::unique_ptr<CQZJXSClientEx>> m_clients;
  int m_iClientWidth = 0;
  int m_iClientHeight = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  uint8_t m_bIgnoreDisplayChange = 0;
  uint8_t m_bLargeUI = 0;
  uint8_t m_bPresentConnImage = 1;
  uint8_t m_bMuted = 0;
  int m_nTimeBallWidth = 0;
  double m_fTimeBallPos = 0;
  int m_nMediaDuration = 0;
  uint8_t m_bAudioFile = 0;
  // A command file from a second start was read.
  std::atomic<uint8_t> m_bCommandFileSeen{0};
  uint8_t m_bSending = 0;
  std::atomic<uint8_t> m_bSignalIdle{1};
  uint8_t m_bStartGoToPause = 0;
  // Position of the running image play as last started: 0 full screen, 1 to 4 split.
  int m_nPlayPosition = 0;
  std::string m_strMediaFile;
  uint8_t m_bScreenVideoOn = 0;
  uint8_t m_bRepeat = 0;
  std::atomic<uint8_t> m_bPowerOnPending{0};
  std::atomic<uint8_t> m_bSendAudio{0};
  // The presenter confirmed the exit while a play was on.
  std::atomic<uint8_t> m_bExitConfirmed{0};
  uint8_t m_bUseProfile = 0;
  std::unique_ptr<dialogs::ProfileRecord> m_pCurrentProfile;
  uint8_t m_byProjectorPower = 0;
  int m_nVacMissing = 0;
  uint8_t m_bConnectionLost = 0;
  // The network a lost connection joins again (the rest of that connection, its key included,
  // stays inside the Wi-Fi switch).
  std::string m_strLastSsid;
  int animation_frame_ = 0;
  int connection_image_phase_ = 0;
  int wzc_windows_setting_ = 0;

  // Login, receiver search and reconnection (UI thread unless atomic).
  // User name of the last login.
  std::string m_strUserName;
  // The exit is under way: searches and waits stop; 0 again only when the presenter cancels it.
  std::atomic<uint8_t> m_bExitConfirming{0};
  // 0 while the reconnect worker runs, 1 once it has finished.
  std::atomic<uint8_t> m_bReconnectDone{1};
  // The reconnect button started the current search.
  std::atomic<uint8_t> m_bManualReconnect{0};
  uint8_t m_bVideoMode = 0;

  // Only the window and its hosts.
  int m_nOSCode = 0;
  std::unique_ptr<platform::CWlanJoin> m_pWlanJoin;
  std::unique_ptr<desktop::VirtualDisplay> m_pVirtualDisplay;
  std::unique_ptr<desktop::PresentationPowerScheme> m_pPowerScheme;
  std::string m_strCurrentAP;
  uint8_t m_bStartingProjection = 0;
  uint8_t m_bSkipExitConfirm = 0;
  // The receiver was chosen in the server list.
  uint8_t m_bFromServerList = 0;
  // Receivers of the last search; after the server list closes, in the order of its entries.
  std::vector<DeviceRecord> m_vecDevices;
  std::vector<dialogs::ServerListEntry> m_vecServerEntries;
  int m_nSelectedServer = 0;
  // A search runs; taken with an exchange, cleared on every way out of the search.
  std::atomic<uint8_t> m_bSearching{0};
  // Position of the last play button used (0 for full screen).
  int m_nSelectedPosition = 0;
  // Address (network order) and code of the last login.
  uint32_t m_dwServerIp = 0;
  std::string m_strLoginCode;
  MainWindowServices& services_;
  std::unique_ptr<MainSettings> settings_;
  Logger client_log_;
  OwnedWorkers workers_;
  std::vector<dialogs::SkinLayoutRecord> layout_;
  std::optional<platform::Surface> back_buffer_;
  CQZImageDrawing background_;
  std::shared_ptr<const platform::Surface> icon_;
  CQZImage* connection_image_ = nullptr;  // the blinking element, found once
  std::atomic<bool> refresh_posted_{false};
  OneReadAtATime command_file_reads_;
  StartupSearch startup_search_{*this};
  // The start-up search fell due while a command file's action ran: it starts after it.
  bool search_after_command_file_ = false;
  // The owner of the command file's SDK objects (m_clients): their events are not the window's.
  FlagsOnlyOwner command_file_owner_{*this};
  // Uses m_pWlanJoin: made after it and gone before it.
  std::unique_ptr<WifiConnection> wifi_;
  bool set_up_ = false;
  platform::Point drag_point_{};
  ExitCloseGate exit_gate_;
  // Set once the exit's steps begin or the window is destroyed: a pause under way ends.
  platform::WaitableEvent pauses_end_;
  // PauseSteps under way on the UI thread (nested ones counted).
  int pauses_running_ = 0;
  // A termination signal asked for the exit: no question holds it up.
  bool exit_on_signal_ = false;
  std::unique_ptr<platform::TerminationSignalWatch> termination_watch_;
  bool close_after_wait_ = false;
  // The SDK's code for a given-up picture, until the lost-connection steps show it.
  std::optional<int> image_loss_code_;
  // From an image loss's logout to the end of its message: a loss heard meanwhile is the one the
  // reconnection that follows takes up, or is told by the same message.
  bool image_loss_in_hand_ = false;
  bool settings_problem_told_ = false;
};

// The one main window, for the parts of the program that reach it without a pointer of their own;
// null while none exists.
extern std::atomic<CQZinMainDlg*> g_pMainDlg;

}  // namespace velmora::app
