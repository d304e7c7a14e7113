// The sender's client of the receiver control protocol: one request per operation on the framed
// connection (answer code = request code + 1), the frames that expect no answer, the play state
// of the connection, the receiver's events with their acknowledgements, the ROCK/ROLL keep-alive,
// the background wait for the receiver's pre-buffer, the capability predicates and discovery.
//
// Request operations hold the client lock for their whole wait. Event slots run on the
// dispatcher thread; the facade's adaptor overrides them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include "JXSClientSDK/JXPClient/CmdProtocol.h"
#include "JXSClientSDK/JXPClient/DeviceRecord.h"
#include "JXSClientSDK/JXPClient/ProtocolBase.h"
#include "platform/net/interfaces.h"

class CmdClient : public ProtocolBase {
 public:
  // A forwarded message (event or reply) larger than this drops the connection.
  static constexpr uint32_t kMaxForwardMessageSize = 1u << 20;
  // The text area of the stop-video event.
  static constexpr size_t kStopVideoTextArea = 256;
  // The URL field of PlayVideo holds this many characters and a terminator.
  static constexpr size_t kMaxPlayVideoUrl = 255;

  CmdClient();
  ~CmdClient() override;

  // ---- discovery and connection ----
  // Broadcasts "JXPS" from one UDP socket per port of [low_port, high_port] and collects the
  // 128-byte "QZPP" answers until the time-out, the stop flag or (first_only) the first answer.
  virtual int DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>* stop,
                             bool first_only, uint16_t low_port, uint16_t high_port, int timeout_s);
  virtual int OpenConnectByAddr(velmora::platform::Ipv4Net address,
                                const std::vector<uint16_t>& ports, int timeout_s);
  virtual int OpenConnect(const std::string& address, const std::vector<uint16_t>& ports,
                          int timeout_s);
  using ProtocolBase::OpenConnect;
  void CloseConnect() override;

  // ---- requests ----
  virtual int GetDeviceCap(DeviceCap* cap);
  virtual int GetDeviceStatus(uint8_t status[2]);
  virtual int Login(const std::string& user, const std::string& login_code);
  virtual int LoginEx(const std::string& user, const std::string& login_code, uint8_t os_type,
                      uint8_t app_type, uint8_t pointer_input_type, uint8_t sidebar,
                      uint32_t sdk_version, const uint8_t product_id[8]);
  virtual int StartPlayImage(uint8_t position);
  virtual int StartPlayAckImage(uint8_t position);
  virtual int StopPlayImage(uint8_t position, bool force);
  virtual int CheckNCC();
  virtual void SetIgnoreNCC(bool ignore);
  virtual bool IsIgnoreNCC();
  virtual int ConnectToDeviceThruIP(DeviceRecord* record);
  virtual int PausePlayImage(uint8_t position);
  virtual int ChangeValue(const uint8_t name[32], const uint8_t value[32], int timeout_s);
  virtual int GetValue(const uint8_t name[32], uint8_t value[32], int timeout_s);
  virtual int ForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, Bytes* reply,
                             bool no_reply);
  virtual int HideScreen(uint8_t value);
  virtual int ClearScreen(uint8_t position, int timeout_s);
  virtual int TestPort(uint16_t port);
  virtual int PlayVideo(uint8_t position, uint8_t mode, const std::string& url);
  virtual int PlayAudio(const std::string& url, uint32_t start, bool audio);
  virtual int RepeatMedia(const std::string& url);
  virtual int StopVideo(uint8_t reason, const std::string& url, const uint8_t extra[4]);
  virtual int PauseVideo(uint8_t value, const std::string& url);
  virtual int SetVideoVol(uint8_t volume);
  virtual int MuteUnmuteVolume();
  virtual int GetMuteState();
  virtual int SeekVideo(uint8_t value, uint32_t seek, const std::string& url);
  virtual int GetVideoPos();
  virtual int GetVideoDuration();
  virtual int GetSenderCount();
  virtual int SetFrameBuffer(uint16_t* w, uint16_t* h, uint8_t* abpp, uint8_t* color_space,
                             bool scaler, uint8_t* coding, uint16_t aw, uint16_t ah,
                             uint8_t rotation);
  virtual int SupervisorLogin(const std::string& password);
  virtual int SetPreBufTime(uint16_t time, bool forced, bool first);
  virtual int SendTouchEvent(uint8_t id, uint16_t x, uint16_t y, uint8_t state);
  virtual int SendMouseEvent(bool left, bool right, bool middle, int8_t dx, int8_t dy,
                             int8_t wheel);
  virtual int SendInputEvent(uint16_t type, uint16_t code, int32_t value);
  virtual int SetPenAttribute(uint8_t red, uint8_t green, uint8_t blue, uint8_t width);
  virtual int GetPreBufTime();
  virtual int GetKey(uint8_t key[4]);
  virtual int GetPlayState();
  virtual void SetPlayState(int state);
  virtual void SetAliveTimeout(int seconds);

  // ---- capabilities (from the protocol version and the feature bytes fbf, fbf2, fbf3) ----
  virtual bool IsProtocolAbove272();
  virtual bool IsProtocolAbove273();
  virtual bool IsProtocolAbove274();
  virtual bool HasFbfBit0();
  virtual bool HasFbfBit1();
  virtual bool SupportsVideoDuration();
  virtual bool SupportsSetFrameBuffer();
  virtual bool HasFbfBit4();
  virtual bool HasFbfBit5();
  virtual bool HasFbfBit6();
  virtual bool Supports3MBBuffer();
  virtual bool Supports5MBBuffer();
  virtual bool HasFbf2Bit3();
  virtual bool IsProtocolAbove280();
  virtual bool IsSetFrameBufferAllowed();
  virtual bool IsProtocolAbove281();
  virtual bool SupportsPreBuf();
  virtual bool SupportsGetKey();
  virtual bool SupportsLockKeyLeds();
  virtual bool SupportsPreBufChange();
  virtual bool SupportsForwardMessage();
  virtual bool IsProtocolAbove287();
  virtual bool SupportsNetworkQuality();
  virtual bool SupportsZeroPreBuf();
  virtual int GetPreBufDepth();
  virtual bool SupportsLoginEx();
  virtual bool SupportsH264();
  virtual bool SupportsPausePlayImage();
  virtual bool IsProtocolAbove292();
  virtual bool HasFbf2Bit5();
  virtual bool SupportsCursorMode();
  virtual bool SupportsRotation();
  virtual bool IsProtocolAbove293();
  virtual bool SupportsPointInputType30();
  virtual bool SupportsTouchEvent();
  virtual bool SupportsSenderCount();
  virtual bool HasFbf3Bit0();
  virtual bool IsProtocolAbove298();

  // ---- event slots (dispatcher thread); the result decides the acknowledgement ----
  virtual int OnStartPlayImage(const Bytes& payload);
  virtual int OnStopPlayImage(const Bytes& payload);
  virtual int OnPausePlayImage(const Bytes& payload);
  virtual int OnChangeValue(const uint8_t name[32], const uint8_t value[32]);
  virtual int OnDeviceNotice(const Bytes& payload);
  virtual int OnStopVideo(uint8_t reason, const std::string& url, const uint8_t status[4]);
  virtual int OnRefreshScreen(const Bytes& payload);
  virtual int OnRelayCommand(const Bytes& payload);
  virtual int OnKeyboardCommand(const Bytes& payload);
  virtual int OnMouseCommand(const Bytes& payload);
  virtual void OnTouchEvent(int id, int x, int y, int state);
  virtual int OnStringInput(const Bytes& payload);
  virtual void OnForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, Bytes* reply);
  virtual int OnSidebar(const Bytes& payload);
  virtual void OnAckError(uint8_t ack_code, int result, int error);
  virtual void OnAliveTick();

  static void ToDeviceRecordHostOrder(DeviceRecord& record) { ::ToDeviceRecordHostOrder(record); }

  // Where discovery finds the local networks (tests give a fixed list).
  void SetNetworkInterfaces(velmora::platform::NetworkInterfaces* interfaces);
  // The stored protocol version (host order) and feature bytes.
  uint16_t ProtocolVersion() const { return version_; }
  void SetCapabilities(uint16_t version, uint8_t fbf, uint8_t fbf2, uint8_t fbf3);

 protected:
  void OnConnectClose() override;
  void HandleRetVal(uint8_t code, int result) override;
  int OnCustCommand() override;
  void OnPeerAlive() override;
  int Handshake(int fd) override;

  // Closes the connection and joins every thread of the client; derived destructors call it
  // first so no thread runs one of their overrides while they are being destroyed.
  void ShutdownClient();

  void AliveThread();
  void StartWaitPreBufDone(int passes, bool toggle_mute);
  void WaitPreBufDone(int passes, bool toggle_mute);

  boost::recursive_mutex client_lock_;

 private:
  void RegisterReaders();
  void RegisterEvents();
  // Sends a request whose answer is one byte: the request's negative code, or the answer byte
  // (0 when the request was sent with time-out 0 and not awaited).
  int AnswerByteRequest(uint8_t request, const char* name, const Bytes& payload, int timeout_s,
                        int* answer);
  // Records the answer byte as the status and returns it.
  int SetAnswer(int answer);
  int PlayStateRequest(uint8_t request, const char* name, uint8_t position, int new_state);
  int MediaPlayRequest(uint8_t request, const char* name, const Bytes& payload, int timeout_s,
                       const std::string& url, bool audio);
  int Request(uint8_t request, const char* name, const Bytes& payload, int timeout_s,
              Bytes* answer);
  int RequestFourByteValue(uint8_t request, const char* name, size_t payload_size,
                           const char* return_format, int negative_error);
  int SendInputFrame(const Bytes& frame);
  void JoinPreBufThread();

  int ReadFixed(Bytes& payload, size_t length);
  int ReadDeviceCap(Bytes& payload);
  int ReadForwardMessageReply(Bytes& payload);
  int ReadStopVideoEvent(Bytes& payload);
  int ReadForwardMessageEvent(Bytes& payload);
  int ReadStringInputEvent(Bytes& payload);

  int OnChangeValueImpl(const Bytes& payload);
  int OnStopVideoImpl(const Bytes& payload);
  int OnTouchEventImpl(const Bytes& payload);
  int OnForwardMessageImpl(const Bytes& payload);

  uint8_t ack_header_[10] = {};
  Bytes ack_extra_;  // guarded by client_lock_
  std::atomic<uint64_t> last_roll_ms_{0};
  std::atomic<int> play_state_{PLAY_IDLE};
  std::atomic<bool> muted_{false};
  std::atomic<bool> ignore_ncc_{false};

  boost::mutex prebuf_lock_;
  std::condition_variable_any prebuf_condition_;
  std::atomic<uint16_t> version_{0};
  std::atomic<uint8_t> fbf_{0};
  std::atomic<uint8_t> fbf2_{0};
  std::atomic<uint8_t> fbf3_{0};
  boost::mutex prebuf_thread_lock_;  // guards prebuf_thread_; never held while joining
  std::unique_ptr<boost::thread> prebuf_thread_;
  std::atomic<bool> last_media_audio_{false};
  std::atomic<bool> last_audio_flag_{false};
  std::atomic<bool> prebuf_started_{false};
  std::atomic<int> alive_timeout_s_{20};
  std::atomic<int> last_prebuf_time_{-1};  // -1: none set yet
  std::atomic<bool> prebuf_done_{false};

  boost::mutex handshake_lock_;
  std::map<int, Bytes> handshake_bytes_;
  std::set<int> rock_sent_;

  velmora::platform::NetworkInterfaces* interfaces_ =
      &velmora::platform::SystemNetworkInterfaces::Instance();
};
