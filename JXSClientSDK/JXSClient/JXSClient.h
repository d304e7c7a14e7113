// The sender SDK's facade: the one object through which an application drives one receiver. It
// owns the control connection, the image-block connection, copies of the receiver's record and
// capabilities, the capture and login options and its own log.
//
// Public operations run on the caller's thread. Those that send requests or change the
// connections hold the API lock for their whole run and drop the call (recording and returning
// 0) while the facade is busy: a request of either connection waits for its answer, or a
// discovery runs. Stops and logout requested from another thread wait for the lock instead.
//
// The application derives from the facade (or from QzRdpProvider) to receive the receiver's
// events; what it may call is the public API. See "receiver events" below for the threads the
// callbacks run on and the locks held meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/recursive_mutex.hpp>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXPClient/DeviceRecord.h"
#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "JXSClientSDK/JXSClient/IBClient.h"
#include "JXSClientSDK/JXSClient/SdkTypes.h"
#include "JXSClientSDK/JXSClientMedia/VideoFileStream.h"
#include "JXSClientSDK/JXSClientMedia/VideoScreenStream.h"
#include "platform/capture/frame_buffer_base.h"
#include "platform/net/ipv4.h"

class JXSClient : public QZErrorHandler {
 public:
  // The SDK version written in the log banner and sent by LoginEx.
  static constexpr uint32_t kSdkVersion = 130904;
  // The file whose presence in the current folder switches the SDK log on at construction.
  static constexpr const char* kAutoLogFile = "SpeculaSender.log";
  static constexpr const char* kDefaultBuiltInLoginCode = "3172";
  static constexpr int kLoginTimeoutS = 10;
  static constexpr int kClearScreenTimeoutS = 5;

  JXSClient();
  ~JXSClient() override;

  // ---- log ----
  virtual int SetLog(const char* path, int max_level, bool append);
  void SetLogger(Logger* logger) override;

  // ---- discovery and login ----
  virtual int DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>* stop,
                             bool first_only, uint16_t low_port, uint16_t high_port, int timeout_s);
  virtual int ConnectToDeviceThruIP(velmora::platform::Ipv4Net address, DeviceRecord* record,
                                    int timeout_s);
  virtual void SetAppType(int type);
  virtual void SetOSType(int type);
  virtual void SetPointInputType(int type);
  virtual void SetSidebar(uint8_t sidebar);
  virtual void SetProductID(const uint8_t product_id[8]);
  virtual int Login(velmora::platform::Ipv4Net address, const std::string& user,
                    const std::string& login_code);
  virtual int SupervisorLogin(velmora::platform::Ipv4Net address, const std::string& password);
  virtual void SetIgnoreNCC(bool ignore);
  virtual bool IsIgnoreNCC();

  // ---- capture options ----
  virtual int SetCaptureOptions(CaptureWindow window, int alpha, int cursor_mode,
                                int enlarge_factor, int aspect_ratio, int window_flag,
                                int cap_layer, int format_16bit, int image_scaler,
                                int max_frame_time, int max_fps, int jpeg_quality, int screen,
                                int image_coding, int overscan_x, int overscan_y, int prebuf_time,
                                double cursor_scale, int demand_scaler, int rotation);
  virtual int SetWindowCapture(CaptureWindow window, bool own_content);
  virtual int Set32BppAlpha(bool on);
  virtual int SetCursorMode(int mode);
  virtual int SetEnlargeFactor(int factor);
  virtual int SetAspectRatio(int mode);
  virtual int SetCapLayer(bool on);
  virtual int Set16BitFormat(int format);
  virtual int SetImageScaler(bool on);
  virtual int SetMaxFrameTime(int ms);
  virtual int SetMaxFPS(int fps);
  virtual int SetJpegQuality(int quality);
  virtual int SetScreenCapture(int screen);
  virtual int SetImageCoding(int coding);
  // The ImageCoding setting as last set (IMAGE_CODING_AUTO until then); any thread.
  int GetImageCoding() const { return m_nImageCoding; }
  virtual int SetDeOverscanOffset(int x, int y);
  virtual int SetPreBufTime(uint16_t ms);
  virtual int SetCursorScale(double scale);
  virtual int SetDemandScaler(bool on);
  virtual int SetRotation(int rotation);
  virtual bool IsSetFrameBufferAllowed();
  virtual bool HasFbfBit4();
  virtual bool HasFbfBit5();
  virtual bool SupportsH264Coding();
  virtual bool SupportsJpegCoding();
  virtual bool HasFbf2Bit3();

  // ---- projection ----
  virtual int StartPlayImage(PlayPosition position);
  virtual int PlayImageFile(const std::string& path, PlayPosition position);
  virtual PlayPosition GetPlayPosition();
  virtual ImageCoding GetImageCodingInUse();
  virtual int StopPlayImage();
  virtual int PausePlayImage();
  virtual int RefreshScreenImage();
  virtual int SetCursorPosition(CapturePoint point);
  virtual int GetDeviceResolution(int* width, int* height);
  virtual int GetDeviceBpp();
  virtual int GetMaxVolLevel();
  virtual std::string GetSupportedMediaTypes();
  virtual bool GetVideoFileRepeat();

  // ---- media files, volume and screen video ----
  // Paths are UTF-8; the "W" operations are the ones that act, the others convert the path.
  virtual int PlayVideoFileW(const std::string& path, bool find_port, bool transcode);
  virtual int PlayVideoFile(const std::filesystem::path& path, bool find_port, bool transcode);
  virtual int PlayAudioFileW(const std::string& path, bool find_port);
  virtual int PlayAudioFile(const std::filesystem::path& path, bool find_port);
  virtual int StopVideoFile();
  virtual int PauseResumeVideoFile();
  virtual int SeekVideoFile(int seconds);
  virtual void SetVideoFileRepeat(bool repeat);
  virtual bool IsGetMediaProgress();
  virtual int GetMediaProgress();
  virtual int GetMediaDuration();
  virtual int GetVolLevel();
  virtual int SetVolLevel(int volume);
  virtual int MuteUnmuteVolume();
  virtual int GetMuteState();
  virtual int StartR5MX(int left, int top, int width, int height, uint8_t option, uint8_t audio,
                        bool test_port);
  virtual int StopR5MX();
  virtual int FindVideoPort(int tries);
  virtual void StopAll();

  // ---- receiver queries and messages ----
  virtual int GetDeviceStatus(uint8_t status[2]);
  virtual int GetSenderCount();
  virtual int GetValue(const uint8_t name[32], uint8_t value[32], int timeout_s);
  virtual int ChangeValue(const uint8_t name[32], const uint8_t value[32], int timeout_s);
  virtual int ForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, std::string* reply);
  virtual int ForwardMessageNoReply(uint32_t id, uint32_t size, const uint8_t* data);
  virtual int ForwardMessageStr(uint32_t id, const std::string& data, std::string* reply);
  virtual int HideScreen();
  virtual int SetClientDisplay(int width, int height, bool composition_off, bool force16,
                               bool extended);

  // ---- state ----
  virtual SdkState GetState();
  virtual uint32_t GetCapturedFrameCount();
  virtual double GetSentBytes();
  virtual int GetNetworkQuality();
  virtual int Logout();
  virtual bool IsBusy();

  // ---- receiver events (overridden by the application) ----
  // None of these runs on the application's thread:
  // - the receiver's events (OnStartPlayImage to OnForwardMessage) run on the control
  //   connection's dispatcher thread, one at a time; an event's acknowledgement goes out when
  //   its callback returns;
  // - OnStartPlayImage and OnStopPlayImage run while that thread holds the facade's API lock
  //   (the start or stop the receiver ordered has just run under it), so a facade call from
  //   another thread that takes the lock (requests, starts, stops, logout) waits until they
  //   return;
  // - OnConnectClose and OnSendIBError run on the lost connection's close-notifier thread, under
  //   the facade's close lock (not the API lock).
  // The start or stop a receiver orders, its refresh requests, the periodic re-sync and the loss
  // of the image connection also call the (overridable) StartPlayImage, StopPlayImage,
  // PausePlayImage and RefreshScreenImage on those SDK threads; the receiver's start and stop
  // and the re-sync hold the API lock meanwhile. A callback therefore hands its work to the UI
  // thread (posts a task) and returns. OnStartPlayImage and OnStopPlayImage must never wait for
  // the UI thread: its next facade call would wait for the lock they hold and neither thread
  // would go on; the other callbacks would hold up every later event while they waited.
  virtual void OnStartPlayImage(const uint8_t* position);
  virtual void OnStopPlayImage(const uint8_t* position);
  virtual int OnChangeValue(const uint8_t name[32], const uint8_t value[32]);
  virtual void OnDeviceNotice(const uint8_t* notice);
  virtual void OnStopVideo(const uint8_t status[4]);
  // Input events come with their received length.
  virtual int OnRelayCommand(std::span<const uint8_t> payload);
  virtual int OnKeyboardCommand(std::span<const uint8_t> input_event);
  virtual int OnMouseCommand(std::span<const uint8_t> packet);
  virtual int OnAbsoluteMouse(int x, int y);
  virtual int OnTouchEvent(int id, int x, int y, int state);
  virtual void OnSidebar(uint8_t state);
  virtual int OnStringInput(std::span<const uint8_t> record);
  virtual void OnForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, bool reply);
  virtual void OnConnectClose();
  virtual void OnSendIBError();

  // The common worker of the two logins (QzRdpProvider extends it).
  virtual int LoginImpl(bool supervisor, velmora::platform::Ipv4Net address,
                        const std::string& user, const std::string& code);

  // ---- configuration of this build ----
  // The code sent to receivers that need none and after a supervisor login (the application
  // passes its BuiltInLoginCode setting).
  void SetBuiltInLoginCode(const std::string& code) { built_in_login_code_ = code; }
  // Control ports tried at login and for a receiver record, and image ports tried for the
  // image connection (a receiver's announced port goes first).
  void SetControlPorts(std::vector<uint16_t> ports) { control_ports_ = std::move(ports); }
  void SetImagePorts(std::vector<uint16_t> ports) { image_ports_ = std::move(ports); }
  const std::vector<uint16_t>& ControlPorts() const { return control_ports_; }
  // Encoder plug-ins loaded from other files (tests load fakes or none).
  void SetEncoderPlugins(const std::filesystem::path& picpack,
                         const std::filesystem::path& avcpack);
  // The media server plug-in loaded from another file (tests load none); before any media play.
  void SetMediaServerPlugin(const std::filesystem::path& webling);
  // How the capture size is measured (tests use a fixed size); null restores the screen.
  using CaptureFactory = std::function<std::unique_ptr<CFrameBufferBase>()>;
  void SetCaptureFactory(CaptureFactory factory);
  // Screen-video encoders from elsewhere (tests use fakes).
  void SetScreenEncoderSetup(const ScreenEncoderSetup& setup);
  // The media URL given to the receiver by the last start (empty when none).
  std::string MediaUrl();
  // Forgets that a media port was found in this process (tests).
  static void ResetInboundPortFound() { s_bInboundPortFound = false; }

  // What the connection adaptors reach beyond the API (defined below; only they can use it).
  class AdaptorAccess;

  // The connections and the receiver's data, for the idle monitor, the event adaptors and tests.
  CmdClient& GetCmdClient() { return *m_pCmdClient; }
  IBClient& GetIBClient() { return *m_pIBClient; }
  const DeviceRecord& ReceiverRecord() const { return m_DeviceRecord; }
  const DeviceCap& ReceiverCaps() const { return m_DeviceCap; }
  velmora::platform::Ipv4Net ReceiverAddress() const { return m_ulDeviceAddr; }
  velmora::platform::Ipv4Net LocalAddress() const { return m_LocalAddr; }
  float Scale() const { return m_fScale; }
  // Which screen is captured: 0 the primary screen, n display device n - 1.
  int CaptureScreen() const { return m_nCaptureScreen; }
  uint8_t FrameBufferBits() const { return m_nFrameBufferBits; }

 protected:
  // For the destructor of a derived class, first: logs out and joins both connections' threads,
  // a loss handler still running included, so no callback reaches the derived object while it
  // goes. The facade connects no more afterwards.
  void ShutdownConnections();

  // ---- reached by tests through a class derived from the facade ----
  // The facade's choices before a start: the frame-buffer size to ask for and whether the
  // automatic coding is H.264.
  void ComputeImageSize(int dx, int dy, int* width, int* height);
  bool ShouldUseH264();
  // Listens on the port and asks the receiver to reach it: 0 when it did, 10, 20 or 30 when the
  // port cannot be opened here, 40 when the receiver could not reach it, or the connection's
  // error.
  int TestPort(uint16_t port);
  // The periodic re-sync (on the keep-alive thread) pauses and restarts the stream while the
  // facade stays registered with the idle monitor.
  void SetAutoResync(bool on) { m_bAutoResync = on; }
  void SetReceiverOrdered(bool on) { m_bReceiverOrdered = on; }
  // The one receiver this facade lets fetch media (0: none).
  velmora::platform::Ipv4Net MediaPeer() const { return m_MediaPeer; }

 private:
  // The API lock of one public operation. Remembers whether the calling thread already held it
  // (a nested call or a re-entry from a pump).
  class ApiLock {
   public:
    explicit ApiLock(JXSClient& facade);
    // Takes the lock only when it is free (or already this thread's).
    ApiLock(JXSClient& facade, boost::try_to_lock_t);
    ~ApiLock();
    ApiLock(const ApiLock&) = delete;
    ApiLock& operator=(const ApiLock&) = delete;
    bool nested() const { return nested_; }
    bool owns() const { return owns_; }

   private:
    void Enter();

    JXSClient& facade_;
    bool nested_ = false;
    bool owns_ = false;
  };

  // The busy rule for stops and logout: dropped only when the caller re-enters the facade on
  // the thread whose wait makes it busy; a caller on another thread proceeds once it holds the
  // lock.
  bool IsReentryWhileBusy(const ApiLock& lock);
  bool IsAutoResync() const { return m_bAutoResync; }
  bool IsReceiverOrdered() const { return m_bReceiverOrdered; }

  // ---- helpers of the operations; they run inside one, under the API lock ----
  void StopTheOthers(int which);
  int StartPlayImageImpl(PlayPosition position);
  int ChangeFrameBuffer(PlayPosition position, bool* changed);
  void GetCaptureSize(int* width, int* height);
  bool SupportsImageCoding(uint8_t coding);
  // Media URLs served to the receiver: every address byte as three digits.
  std::string BuildHttpUrl(const std::string& path, uint16_t port);
  std::string BuildMmshUrl(uint16_t port);
  // Assembles the receiver's absolute pointer halves (type 3, codes 0 and 1) into
  // OnAbsoluteMouse calls.
  void HandleAbsoluteInput(std::span<const uint8_t> input_event);
  // Makes `address` (0: none) the one receiver this facade lets fetch media (login, logout).
  void SetMediaPeer(velmora::platform::Ipv4Net address);

  // Remote input drops the receiver's pre-buffer while the image connection is up.
  void SwitchToLowLatency();

  int PlayMediaPrepare(const std::string& path, bool find_port, bool transcode);
  int PlayAnswer(const std::string& path, int answer);
  int ProjectWindowBesideSound();
  bool IsPlayingMedia();

  bool JpegEncoderLoaded();
  bool H264EncoderLoaded();
  ImageCoding ChooseCoding(PlayPosition position);
  int NegotiateScaled(uint8_t color_space, int capture_w, int capture_h, bool* changed);
  int SetFrameBufferOnce(int width, int height, uint8_t color_space, int capture_w, int capture_h);
  int OpenImageConnection();
  void ConfigureStream();
  int MaxMouseFps();
  void WriteLogBanner();

  // Connections. Created by the constructor; the event adaptors take their place later.
  std::unique_ptr<CmdClient> m_pCmdClient;
  std::unique_ptr<IBClient> m_pIBClient;
  std::unique_ptr<VideoFileStream> m_pVideoFileStream;
  std::unique_ptr<VideoScreenStream> m_pVideoScreenStream;
  // The file being played, and the URL the receiver was given for it; under the API lock.
  std::string m_strMediaPath;
  std::string m_strMediaUrl;
  std::atomic<int> m_nMediaProgress{0};
  // An inbound media port was found once in this process.
  static std::atomic<bool> s_bInboundPortFound;
  velmora::platform::Ipv4Net m_LocalAddr = 0;
  DeviceRecord m_DeviceRecord{};
  bool m_b32BppAlpha = false;
  CaptureWindow m_hCaptureWnd = 0;
  int m_nCaptureScreen = 0;
  int m_nRotation = 0;
  std::atomic<bool> m_bRepeat{false};
  std::atomic<bool> m_bBusy{false};
  std::atomic<bool> m_bReceiverOrdered{false};
  std::map<uint32_t, DeviceRecord> m_Discovered;
  velmora::platform::Ipv4Net m_ulDeviceAddr = 0;
  // The receiver this facade has allowed to fetch media (0: none); under the API lock.
  velmora::platform::Ipv4Net m_MediaPeer = 0;
  DeviceCap m_DeviceCap{};
  boost::recursive_mutex m_ApiLock;
  boost::recursive_mutex m_CloseLock;
  int m_nEnlargeFactor = 1;
  float m_fScale = 1.0f;
  int m_nAspectRatio = SDK_TRISTATE_INDETERMINATE;
  PlayPosition m_LastPosition = 0;
  bool m_bCaptureWndFlag = false;
  std::string m_strImageFile;
  int m_n16BitFormat = 0;
  bool m_bImageScaler = true;
  uint8_t m_nFrameBufferBits = 0;
  // Read by the application's start override, which a receiver-ordered start runs on an SDK thread.
  std::atomic<int> m_nImageCoding{IMAGE_CODING_AUTO};
  int m_nDeOverscanX = 0;
  int m_nDeOverscanY = 0;
  uint16_t m_nPreBufTime = 0;
  bool m_bDemandScaler = false;
  int m_nJpegQuality = 85;
  ImageCoding m_CodingInUse = IMAGE_CODING_LZO;
  int m_nAppType = 10;
  int m_nOSType = 10;
  int m_nPointInputType = 20;
  std::atomic<uint64_t> m_LastStartTick{0};
  std::atomic<bool> m_bAutoResync{false};
  uint8_t m_Key[4] = {};
  int m_nCursorMode = SDK_TRISTATE_INDETERMINATE;
  uint8_t m_nSidebar = 0;
  uint8_t m_ProductId[8] = {'K', 'R', 'V', 'S', 'D', 'K', 0, 0};
  std::string built_in_login_code_ = kDefaultBuiltInLoginCode;

  std::vector<uint16_t> control_ports_ = {3268, 389};
  std::vector<uint16_t> image_ports_ = {515, 8080};
  std::filesystem::path picpack_path_;
  std::filesystem::path avcpack_path_;
  CaptureFactory capture_factory_;
  // Who holds the API lock, and how deep; the depth is touched only by the holder.
  std::atomic<std::thread::id> api_owner_{};
  int api_depth_ = 0;
  // The thread that runs a discovery (it marks the facade busy without the API lock).
  std::atomic<std::thread::id> discover_owner_{};
  // Absolute pointer assembly state (0 or 1 = that half pending, 2 = none yet, 3 = both known).
  std::atomic<int> m_nAbsState{2};
  std::atomic<uint16_t> m_nAbsX{0};
  std::atomic<uint16_t> m_nAbsY{0};
};

// The connection adaptors act on the facade from the connections' threads: they take its API
// lock around a receiver-ordered start or stop, serialise connection losses on its close lock,
// and read the settings the re-sync and a reconnection need. Its members are theirs alone.
class JXSClient::AdaptorAccess {
  friend class CmdClientAdaptor;
  friend class IBClientAdaptor;

  using ApiLock = JXSClient::ApiLock;
  static boost::recursive_mutex& CloseLock(JXSClient& facade) { return facade.m_CloseLock; }
  static void SetReceiverOrdered(JXSClient& facade, bool on) { facade.SetReceiverOrdered(on); }
  static void SetAutoResync(JXSClient& facade, bool on) { facade.SetAutoResync(on); }
  static uint16_t PreBufTime(const JXSClient& facade) { return facade.m_nPreBufTime; }
  static uint64_t LastStartTick(const JXSClient& facade) { return facade.m_LastStartTick.load(); }
  static const uint8_t* SenderKey(const JXSClient& facade) { return facade.m_Key; }
};
