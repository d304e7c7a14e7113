/*
 * Runs the sender's control operations over one connection and turns the receiver's answers into
 * status codes. An operation lays out its payload at fixed offsets and sends it through Request
 * under client_lock_; the reader registered for the answer code then decides how many bytes are
 * taken from the stream. Play operations move play_state_ before sending and put it back on
 * refusal or failure, with special handling of stops that time out. ConnectToDeviceThruIP stores
 * the protocol version and the capability reader stores the feature bytes, so both belong before
 * operations that depend on what the receiver supports.
 */
#include "JXSClientSDK/JXPClient/CmdClient.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/core/byte_order.h"
#include "platform/core/thread_name.h"
#include "platform/net/socket.h"

namespace net = velmora::platform;
using velmora::platform::GetBE16;
using velmora::platform::GetBE32;
using velmora::platform::HexText;
using velmora::platform::PutBE16;
using velmora::platform::PutBE32;
using velmora::platform::PutLE16;
using velmora::platform::PutLE32;

namespace {

constexpr int kDefaultTimeoutS = 10;
constexpr int kPlayVideoTimeoutS = 35;
constexpr int kStopVideoTimeoutS = 15;
constexpr int kForwardMessageTimeoutS = 15;
// Sent in place of a volume level to flip the receiver's mute, so SetVideoVol does not treat it as
// a level.
constexpr uint8_t kToggleMute = 255;

// Copies at most field bytes and leaves the rest of the field as it was, which is zero in the
// payloads built here. A 60-character user name in Login's 48-byte field is cut to 48 and has no
// terminator. The caller must have sized out to hold the copied bytes.
void CopyText(Bytes& out, size_t at, const std::string& text, size_t field) {
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), field));
}

}  // namespace

CmdClient::CmdClient() {
  SetCmdPrefix(JXP_CMD_PREFIX, sizeof JXP_CMD_PREFIX);
  SetCustCmdPrefix(JXP_ALIVE_PREFIX);
  std::memcpy(ack_header_, JXP_CMD_PREFIX, sizeof JXP_CMD_PREFIX);
  // Readers and events are in place before the constructor returns, so they exist before a caller
  // can open a connection.
  RegisterReaders();
  RegisterEvents();
}

CmdClient::~CmdClient() {
  ShutdownClient();
}

void CmdClient::ShutdownClient() {
  // The qualified name picks this class's CloseConnect even if a derived class overrides it.
  // Closing comes before both joins, so threads are waited for only once the connection is down.
  CmdClient::CloseConnect();
  JoinPreBufThread();
  ShutdownThreads();
}

void CmdClient::SetNetworkInterfaces(velmora::platform::NetworkInterfaces* interfaces) {
  // Null goes back to the system's interfaces. The pointer is kept but not owned, so the object
  // must outlive its use by this client.
  interfaces_ = interfaces ? interfaces : &net::SystemNetworkInterfaces::Instance();
}

// Sets by hand what a connection otherwise supplies: a later ConnectToDeviceThruIP overwrites the
// version and a later capability answer overwrites the three feature bytes.
void CmdClient::SetCapabilities(uint16_t version, uint8_t fbf, uint8_t fbf2, uint8_t fbf3) {
  version_ = version;
  fbf_ = fbf;
  fbf2_ = fbf2;
  fbf3_ = fbf3;
}

// ---- readers ----------------------------------------------------------------------------------

int CmdClient::ReadFixed(Bytes& payload, size_t length) {
  payload.clear();
  const int read = ReadAppend(payload, length);
  // A short read fails like an error, so a caller does not get a partly filled fixed-length
  // answer.
  if (read != static_cast<int>(length))
    return -1;
  if (length == 1)
    QZ_LOG(Log(), LOG_DEBUG, "Recv1ByteParam 0x%02X", payload[0]);
  else if (length == 2)
    QZ_LOG(Log(), LOG_DEBUG, "Recv2ByteParam 0x%02X 0x%02X", payload[0], payload[1]);
  else if (length == 4)
    QZ_LOG(Log(), LOG_DEBUG, "Recv4ByteParam 0x%02X 0x%02X 0x%02X 0x%02X", payload[0], payload[1],
           payload[2], payload[3]);
  return read;
}

// Reads an answer whose length is known only in steps: a head ending in a count of codings, the
// codings with two more bytes, then entries and a pattern. ReadAppend adds to the end of payload,
// so after each step back() is the newest byte, which holds the next count.
int CmdClient::ReadDeviceCap(Bytes& payload) {
  payload.clear();
  if (ReadAppend(payload, DeviceCap::kHeadSize + 1) < 0)
    return -1;
  const size_t coding_count = payload.back();
  // With a coding count of 3 this takes 5 bytes, and the fifth is the entry count used below.
  if (ReadAppend(payload, coding_count + 2) < 0)
    return -1;
  const size_t entry_count = payload.back();
  if (ReadAppend(payload, entry_count * DeviceCap::kEntrySize + DeviceCap::kPatternSize) < 0)
    return -1;
  DeviceCap cap;
  cap.Parse(payload);
  // Stored while reading, so the capability predicates follow the receiver's latest answer;
  // GetDeviceCap parses the same bytes again for its caller.
  fbf_ = cap.head.fbf;
  fbf2_ = cap.head.fbf2;
  fbf3_ = cap.head.fbf3;
  QZ_LOG(Log(), LOG_DEBUG,
         "RecvDeviceCapParam w:%d h:%d bpp:%d abpp:%d iw:%d ih:%d iabpp:%d fbf:0x%02X "
         "fbf2:0x%02X fbf3:0x%02X max_vol:%d cur_vol:%d fps:%d",
         cap.head.w, cap.head.h, cap.head.bpp, cap.head.abpp, cap.head.iw, cap.head.ih,
         cap.head.iabpp, cap.head.fbf, cap.head.fbf2, cap.head.fbf3, cap.head.max_vol,
         cap.head.cur_vol, cap.head.fps);
  return static_cast<int>(payload.size());
}

// Takes a 16-byte head whose first four bytes give the body size in big-endian order, then the
// body. The payload keeps the head in front, and ForwardMessage strips it.
int CmdClient::ReadForwardMessageReply(Bytes& payload) {
  payload.clear();
  if (ReadAppend(payload, 16) < 0)
    return -1;
  const uint32_t size = GetBE32(payload.data());
  QZ_LOG(Log(), LOG_DEBUG, "RecvForwardMessageReplyParam size:%d", static_cast<int>(size));
  // Checked before the body is read, so a huge stated size does not lead to a huge buffer. A body
  // of exactly 1,048,576 bytes still passes.
  if (size > kMaxForwardMessageSize) {
    QZ_LOG(Log(), LOG_ERROR, "RecvForwardMessageReplyParam size %u over the limit", size);
    errno = EMSGSIZE;
    return -1;
  }
  if (ReadAppend(payload, size) < 0)
    return -1;
  return static_cast<int>(payload.size());
}

void CmdClient::RegisterReaders() {
  struct Fixed {
    uint8_t code;
    size_t length;
  };
  // Answers of constant length. These lengths must agree with the sizes the operations test:
  // GetValue accepts only 32 bytes, GetDeviceStatus 2 and SetFrameBuffer 21, so a changed entry
  // here would make them drop the answer.
  static constexpr Fixed kFixed[] = {
      {ANS_GET_DEVICE_STATUS, 2},
      {ANS_LOGIN, 1},
      {ANS_START_PLAY_IMAGE, 1},
      {ANS_STOP_PLAY_IMAGE, 1},
      {ANS_CHECK_NCC, 1},
      {ANS_START_PLAY_ACK_IMAGE, 1},
      {ANS_SET_PRE_BUF_TIME, 1},
      {ANS_CONNECT_TO_DEVICE, 128},
      {ANS_LOGIN_EX, 1},
      {ANS_PAUSE_PLAY_IMAGE, 1},
      {ANS_CHANGE_VALUE, 1},
      {ANS_GET_VALUE, 32},
      {ANS_HIDE_SCREEN, 1},
      {ANS_TEST_PORT, 2},
      {ANS_PLAY_VIDEO, 1},
      {ANS_STOP_VIDEO, 1},
      {ANS_PAUSE_VIDEO, 1},
      {ANS_SET_VIDEO_VOL, 1},
      {ANS_SEEK_VIDEO, 1},
      {ANS_GET_VIDEO_POS, 4},
      {ANS_PLAY_AUDIO, 1},
      {ANS_SUPERVISOR_LOGIN, 1},
      {ANS_GET_KEY, 4},
      {ANS_CLEAR_SCREEN, 1},
      {ANS_GET_VIDEO_DURATION, 20},
      {ANS_SET_FRAME_BUFFER, 21},
      {ANS_GET_SENDER_COUNT, 4},
      {ANS_SET_PEN_ATTRIBUTE, 1},
  };
  for (const Fixed& fixed : kFixed) {
    const size_t length = fixed.length;
    // The length is captured by value because the lambda outlives the loop. It also holds this, so
    // the readers must not be run after the client is gone.
    SetReader(fixed.code, [this, length](Bytes& payload) { return ReadFixed(payload, length); });
  }
  SetReader(ANS_GET_DEVICE_CAP, [this](Bytes& payload) { return ReadDeviceCap(payload); });
  SetReader(ANS_FORWARD_MESSAGE,
            [this](Bytes& payload) { return ReadForwardMessageReply(payload); });
}

// ---- connection -------------------------------------------------------------------------------

int CmdClient::OpenConnectByAddr(velmora::platform::Ipv4Net address,
                                 const std::vector<uint16_t>& ports, int timeout_s) {
  // Goes through the virtual OpenConnect, so a derived override also sees connections opened by
  // numeric address.
  return OpenConnect(net::FormatIpv4(address), ports, timeout_s);
}

int CmdClient::OpenConnect(const std::string& address, const std::vector<uint16_t>& ports,
                           int timeout_s) {
  QZ_LOG(Log(), LOG_DEBUG, "OpenConnect %s %d", address.c_str(), static_cast<int>(ports.size()));
  // The mutex is recursive, which lets CloseConnect below lock it again on the same thread; the
  // old connection is gone before the new one is tried.
  std::lock_guard lock(client_lock_);
  CloseConnect();
  if (ProtocolBase::OpenConnect(address, ports, false, timeout_s) == 0) {
    // Set before the alive thread starts, so that thread does not begin with a time left over from
    // an earlier connection.
    last_roll_ms_ = GetClock().NowMs();
    StartInThreadGroup([this] {
      velmora::platform::NameCurrentThread("vm-alive");
      AliveThread();
    });
    play_state_ = PLAY_IDLE;
  }
  return GetErrorCode();
}

void CmdClient::CloseConnect() {
  QZ_LOG(Log(), LOG_DEBUG, "CloseConnect %d", play_state_.load());
  std::lock_guard lock(client_lock_);
  ProtocolBase::CloseConnect();
  play_state_ = PLAY_IDLE;
  // Taken while client_lock_ is held. Code that needs both locks must keep this order, or two
  // threads could block each other.
  boost::lock_guard handshake(handshake_lock_);
  // Handshake state is dropped with the connection so that none of it carries over into the next
  // one.
  handshake_bytes_.clear();
  rock_sent_.clear();
}

// ---- request helpers --------------------------------------------------------------------------

int CmdClient::Request(uint8_t request, const char* name, const Bytes& payload, int timeout_s,
                       Bytes* answer) {
  // The sum is computed as an int, so the cast brings the answer code back to one byte.
  return RequestCommand(request, static_cast<uint8_t>(request + 1), name, payload, true, timeout_s,
                        answer);
}

int CmdClient::AnswerByteRequest(uint8_t request, const char* name, const Bytes& payload,
                                 int timeout_s, int* answer) {
  // Starts empty, so a failed or unawaited request leaves 0 in *answer instead of the caller's
  // earlier value. Callers must test the result first, since 0 is also how a receiver refuses.
  Bytes bytes;
  const int result = Request(request, name, payload, timeout_s, &bytes);
  *answer = bytes.empty() ? 0 : bytes[0];
  return result;
}

int CmdClient::SetAnswer(int answer) {
  return SetError(answer);
}

int CmdClient::GetDeviceCap(DeviceCap* cap) {
  QZ_LOG(Log(), LOG_INFO, "GetDeviceCap");
  std::lock_guard lock(client_lock_);
  Bytes answer;
  const int result = Request(REQ_GET_DEVICE_CAP, "GetDeviceCap", {}, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  // An empty answer with a non-negative result leaves *cap untouched; bytes that do not parse
  // become an error of their own.
  if (!answer.empty() && !cap->Parse(answer))
    return SetError(SDK_E_INIT_OBJECT, "DeviceCap");
  return result;
}

int CmdClient::GetDeviceStatus(uint8_t status[2]) {
  QZ_LOG(Log(), LOG_INFO, "GetDeviceStatus");
  std::lock_guard lock(client_lock_);
  Bytes answer;
  const int result =
      Request(REQ_GET_DEVICE_STATUS, "GetDeviceStatus", {}, kDefaultTimeoutS, &answer);
  // The caller's two bytes change only on a complete answer, so after a failure they still hold
  // what was there before.
  if (result == 0 && answer.size() == 2)
    std::memcpy(status, answer.data(), 2);
  return result;
}

int CmdClient::Login(const std::string& user, const std::string& login_code) {
  // The login code is replaced by fixed text to keep it out of the log.
  QZ_LOG(Log(), LOG_INFO, "Login %s %s", user.c_str(), "xxxx");
  std::lock_guard lock(client_lock_);
  net::Ipv4Net own = 0;
  // The sender's own address on this socket is part of the payload, so a failed lookup ends the
  // login before anything is sent.
  if (const int error = net::LocalAddress(GetSocket(), &own, nullptr); error < 0)
    return SetError(error);
  // Layout: user in bytes 0-47, own address in 48-51, login code in 52-59. Shorter texts are
  // padded by the zeros set here.
  Bytes payload(60, 0);
  CopyText(payload, 0, user, 48);
  // Copied without a swap: the bytes go out in the order LocalAddress delivered them, unlike
  // numbers written with PutBE32.
  std::memcpy(payload.data() + 48, &own, 4);
  CopyText(payload, 52, login_code, 8);
  int answer = 0;
  const int result = AnswerByteRequest(REQ_LOGIN, "Login", payload, kDefaultTimeoutS, &answer);
  return result < 0 ? result : SetAnswer(answer);
}

int CmdClient::LoginEx(const std::string& user, const std::string& login_code, uint8_t os_type,
                       uint8_t app_type, uint8_t pointer_input_type, uint8_t sidebar,
                       uint32_t sdk_version, const uint8_t product_id[8]) {
  // The id may fill its 8 bytes without a terminator, so strnlen bounds the length for the log
  // text.
  const std::string pid(reinterpret_cast<const char*>(product_id),
                        strnlen(reinterpret_cast<const char*>(product_id), 8));
  QZ_LOG(Log(), LOG_INFO, "LoginEx %s %s os:%d app:%d poin:%d sb:%d ver:%d pid:%s", user.c_str(),
         "xxxx", os_type, app_type, pointer_input_type, sidebar, static_cast<int>(sdk_version),
         pid.c_str());
  std::lock_guard lock(client_lock_);
  net::Ipv4Net own = 0;
  if (const int error = net::LocalAddress(GetSocket(), &own, nullptr); error < 0)
    return SetError(error);
  // The first 60 bytes are laid out as in Login. One-byte fields follow at 60-63, a constant at
  // 64, the SDK version at 66-69 and the product id at 70-77; bytes 78-127 stay zero.
  Bytes payload(128, 0);
  CopyText(payload, 0, user, 48);
  std::memcpy(payload.data() + 48, &own, 4);
  CopyText(payload, 52, login_code, 8);
  payload[60] = os_type;
  payload[61] = app_type;
  payload[62] = pointer_input_type;
  payload[63] = sidebar;
  PutBE16(payload, 64, 0x0100);
  PutBE32(payload, 66, sdk_version);
  std::memcpy(payload.data() + 70, product_id, 8);
  int answer = 0;
  const int result = AnswerByteRequest(REQ_LOGIN_EX, "LoginEx", payload, kDefaultTimeoutS, &answer);
  return result < 0 ? result : SetAnswer(answer);
}

// ---- screen image -----------------------------------------------------------------------------

// An image request that moves the play state ahead of the answer and moves it back when the
// receiver refuses or the request fails.
int CmdClient::PlayStateRequest(uint8_t request, const char* name, uint8_t position,
                                int new_state) {
  std::lock_guard lock(client_lock_);
  // Swaps in the new state and fetches the old one in a single atomic step, because SetPlayState
  // can write without taking client_lock_.
  const int old_state = play_state_.exchange(new_state);
  int answer = 0;
  const int result = AnswerByteRequest(request, name, {position}, kDefaultTimeoutS, &answer);
  // A non-zero answer keeps the new state. A time-out restores the old one here, which differs
  // from the stop requests.
  if (result < 0 || answer == 0)
    play_state_ = old_state;
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "%s RET 0x%02X", name, answer);
  return SetAnswer(answer);
}

int CmdClient::StartPlayImage(uint8_t position) {
  QZ_LOG(Log(), LOG_INFO, "StartPlayImage 0x%02X %d", position, play_state_.load());
  return PlayStateRequest(REQ_START_PLAY_IMAGE, "StartPlayImage", position, PLAY_IMAGE);
}

int CmdClient::StartPlayAckImage(uint8_t position) {
  QZ_LOG(Log(), LOG_INFO, "StartPlayAckImage 0x%02X %d", position, play_state_.load());
  // Ends in the same PLAY_IMAGE state as StartPlayImage, so the play state alone does not tell
  // which of the two requests started the image.
  return PlayStateRequest(REQ_START_PLAY_ACK_IMAGE, "StartPlayAckImage", position, PLAY_IMAGE);
}

int CmdClient::StopPlayImage(uint8_t position, bool force) {
  QZ_LOG(Log(), LOG_INFO, "StopPlayImage 0x%02X %d", position, play_state_.load());
  std::lock_guard lock(client_lock_);
  const int old_state = play_state_;
  // Stopping when no image is playing or paused reports success (1) without asking the receiver,
  // so a repeated stop does no harm. With force the request goes out whatever the state.
  if (!force && old_state != PLAY_IMAGE && old_state != PLAY_IMAGE_PAUSED)
    return SetAnswer(1);
  play_state_ = PLAY_IDLE;
  int answer = 0;
  const int result = AnswerByteRequest(REQ_STOP_PLAY_IMAGE, "StopPlayImage", {position},
                                       kDefaultTimeoutS, &answer);
  // A stop that timed out leaves the state idle, since the receiver may still have acted on it.
  // From PLAY_IMAGE, a time-out ends in PLAY_IDLE, while an answer of 0 or another error returns
  // to PLAY_IMAGE.
  if ((result < 0 && result != SDK_E_COMMAND_TIMEOUT) || (result >= 0 && answer == 0))
    play_state_ = old_state;
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "StopPlayImage RET 0x%02X", answer);
  return SetAnswer(answer);
}

// Does not check that an image is playing; the request is sent from whatever state the client is
// in.
int CmdClient::PausePlayImage(uint8_t position) {
  QZ_LOG(Log(), LOG_INFO, "PausePlayImage 0x%02X %d", position, play_state_.load());
  return PlayStateRequest(REQ_PAUSE_PLAY_IMAGE, "PausePlayImage", position, PLAY_IMAGE_PAUSED);
}

int CmdClient::CheckNCC() {
  QZ_LOG(Log(), LOG_INFO, "CheckNCC %d %d", ignore_ncc_ ? 1 : 0, play_state_.load());
  std::lock_guard lock(client_lock_);
  // With the check ignored, the answer is 1 as if the receiver had agreed, and nothing is sent.
  if (ignore_ncc_)
    return SetAnswer(1);
  int answer = 0;
  const int result = AnswerByteRequest(REQ_CHECK_NCC, "CheckNCC", {}, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "CheckNCC RET 0x%02X", answer);
  return SetAnswer(answer);
}

void CmdClient::SetIgnoreNCC(bool ignore) {
  QZ_LOG(Log(), LOG_INFO, "SetIgnoreNCC %d", ignore ? 1 : 0);
  ignore_ncc_ = ignore;
}

bool CmdClient::IsIgnoreNCC() {
  return ignore_ncc_;
}

int CmdClient::ConnectToDeviceThruIP(DeviceRecord* record) {
  QZ_LOG(Log(), LOG_INFO, "ConnectToDeviceThruIP");
  std::lock_guard lock(client_lock_);
  Bytes answer;
  const int result =
      Request(REQ_CONNECT_TO_DEVICE, "ConnectToDeviceThruIP", {}, kDefaultTimeoutS, &answer);
  // Cleared before the result is looked at, so a failed call hands back a zeroed record.
  std::memset(record, 0, sizeof *record);
  if (result < 0 || answer.size() != sizeof *record) {
    // Nothing was received: no record and no protocol version to go by.
    version_ = 0;
    return result;
  }
  std::memcpy(record, answer.data(), sizeof *record);
  // Must come before the ports are logged and the version is read, as both use host order.
  ToDeviceRecordHostOrder(*record);
  QZ_LOG(Log(), LOG_DEBUG, "DevAnnounce %s %hu %hu %hu %hu", record->Feature().c_str(),
         record->control_port, record->image_port, record->media_port, record->fourth_port);
  version_ = record->ProtocolVersion();
  net::Ipv4Net peer = 0;
  // The address the socket is really connected to replaces the one in the record; if the lookup
  // fails, the record's own stays.
  if (net::PeerAddress(GetSocket(), &peer, nullptr) == 0)
    record->address = peer;
  return result;
}

// ---- values and screen ------------------------------------------------------------------------

int CmdClient::ChangeValue(const uint8_t name[32], const uint8_t value[32], int timeout_s) {
  QZ_LOG(Log(), LOG_INFO, "ChangeValue %s %s", HexText({name, 32}).c_str(),
         HexText({value, 32}).c_str());
  std::lock_guard lock(client_lock_);
  // Name in bytes 0-31 and value in 32-63, both copied as raw 32-byte blocks, so neither needs a
  // terminator.
  Bytes payload(64);
  std::memcpy(payload.data(), name, 32);
  std::memcpy(payload.data() + 32, value, 32);
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_CHANGE_VALUE, "ChangeValue", payload, timeout_s, &answer);
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "ChangeValue RET 0x%02X", answer);
  return SetAnswer(answer);
}

int CmdClient::GetValue(const uint8_t name[32], uint8_t value[32], int timeout_s) {
  QZ_LOG(Log(), LOG_INFO, "GetValue %s", HexText({name, 32}).c_str());
  std::lock_guard lock(client_lock_);
  Bytes answer;
  const int result = Request(REQ_GET_VALUE, "GetValue", Bytes(name, name + 32), timeout_s, &answer);
  // Zeroed whatever the result, so a failure does not leave an old value in the caller's buffer.
  std::memset(value, 0, 32);
  if (result == 0 && answer.size() == 32)
    std::memcpy(value, answer.data(), 32);
  return result;
}

int CmdClient::ForwardMessage(uint32_t id, uint32_t size, const uint8_t* data, Bytes* reply,
                              bool no_reply) {
  QZ_LOG(Log(), LOG_INFO, "ForwardMessage: id=%d, size=%d dontrep=%d", static_cast<int>(id),
         static_cast<int>(size), no_reply ? 1 : 0);
  std::lock_guard lock(client_lock_);
  // A 32-byte head goes before the data: id at 0, size at 4, the no-reply flag at 8, the rest
  // zero. The reply's head is only 16 bytes long.
  Bytes payload(32 + size, 0);
  PutBE32(payload, 0, id);
  PutBE32(payload, 4, size);
  payload[8] = no_reply ? 1 : 0;
  // The data pointer is not used when size is 0, so it may then be null.
  if (size)
    std::memcpy(payload.data() + 32, data, size);
  Bytes answer;
  // A time-out of 0 sends without waiting; the answer then stays empty and *reply ends up empty
  // too.
  const int result = Request(REQ_FORWARD_MESSAGE, "ForwardMessage", payload,
                             no_reply ? 0 : kForwardMessageTimeoutS, &answer);
  if (reply) {
    reply->clear();
    // Removes the head that ReadForwardMessageReply kept: a 20-byte answer gives a 4-byte reply.
    if (result == 0 && answer.size() >= 16)
      reply->assign(answer.begin() + 16, answer.end());
  }
  return result;
}

int CmdClient::HideScreen(uint8_t value) {
  QZ_LOG(Log(), LOG_INFO, "HideScreen");
  std::lock_guard lock(client_lock_);
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_HIDE_SCREEN, "HideScreen", {value}, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "HideScreen RET 0x%02X", answer);
  return SetAnswer(answer);
}

int CmdClient::ClearScreen(uint8_t position, int timeout_s) {
  QZ_LOG(Log(), LOG_INFO, "ClearScreen 0x%02X %d", position, play_state_.load());
  std::lock_guard lock(client_lock_);
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_CLEAR_SCREEN, "ClearScreen", {position}, timeout_s, &answer);
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "ClearScreen RET 0x%02X", answer);
  return SetAnswer(answer);
}

int CmdClient::TestPort(uint16_t port) {
  QZ_LOG(Log(), LOG_INFO, "TestPort %hu", port);
  std::lock_guard lock(client_lock_);
  // Names the request whose port is tested, then the port in big-endian order: 8080 (0x1F90) goes
  // out as 1F 90.
  Bytes payload(3, 0);
  payload[0] = REQ_PLAY_VIDEO;
  PutBE16(payload, 1, port);
  Bytes answer;
  const int result = Request(REQ_TEST_PORT, "TestPort", payload, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  // The second of the two answer bytes is the result; the first is not used. An answer of another
  // size counts as 0.
  return SetAnswer(answer.size() == 2 ? answer[1] : 0);
}

// ---- media ------------------------------------------------------------------------------------

// A play request of a media file: the play state moves to media ahead of the answer and back when
// the receiver refuses or the request fails; a request that timed out is cancelled with a stop so
// the receiver does not start late. An accepted play starts the pre-buffer wait, outside the client
// lock: the waiter it replaces may need that lock to finish.
int CmdClient::MediaPlayRequest(uint8_t request, const char* name, const Bytes& payload,
                                int timeout_s, const std::string& url, bool audio) {
  int answer = 0;
  {
    std::lock_guard lock(client_lock_);
    const int old_state = play_state_.exchange(PLAY_MEDIA);
    // Recorded before the outcome is known, so RepeatMedia follows the last media request even if
    // it was refused.
    last_media_audio_ = audio;
    // Cleared before the request goes out, so a mark left by earlier media is not taken for this
    // one.
    prebuf_done_ = false;
    const int result = AnswerByteRequest(request, name, payload, timeout_s, &answer);
    if (result < 0) {
      // The nested StopVideo records a status of its own; saving and restoring keeps the time-out
      // as the error the caller reads.
      BackupError();
      if (result == SDK_E_COMMAND_TIMEOUT) {
        const uint8_t cancel[4] = {1, 0, 0, 0};
        // Must run while the state is still PLAY_MEDIA, otherwise StopVideo could return 1 without
        // sending. It leaves the state idle or media, and the line after the restore sets it back
        // to what it was before the play request.
        StopVideo(0, url, cancel);
      }
      RestoreError();
      play_state_ = old_state;
      return result;
    }
    // Only 1 counts as accepted here, while image requests keep their new state on any non-zero
    // answer.
    if (answer != 1)
      play_state_ = old_state;
    QZ_LOG(Log(), LOG_DEBUG, "%s RET 0x%02X", name, answer);
    SetAnswer(answer);
  }
  if (answer == 1)
    StartWaitPreBufDone(200, muted_);
  return answer;
}

int CmdClient::PlayVideo(uint8_t position, uint8_t mode, const std::string& url) {
  QZ_LOG(Log(), LOG_INFO, "PlayVideo 0x%02X 0x%02X %s %d", position, mode, url.c_str(),
         play_state_.load());
  // Refused before the state changes or anything is sent; the error text carries just the first 32
  // characters.
  if (url.size() > kMaxPlayVideoUrl)
    return SetError(-ENAMETOOLONG, url.substr(0, 32));
  // 260 bytes are a 4-byte head, up to 255 URL characters and a final zero. The length is
  // little-endian, so 255 is written as FF 00.
  Bytes payload(260, 0);
  payload[0] = position;
  payload[1] = mode;
  PutLE16(payload, 2, static_cast<uint16_t>(url.size()));
  CopyText(payload, 4, url, kMaxPlayVideoUrl);
  return MediaPlayRequest(REQ_PLAY_VIDEO, "PlayVideo", payload, kPlayVideoTimeoutS, url, false);
}

int CmdClient::PlayAudio(const std::string& url, uint32_t start, bool audio) {
  QZ_LOG(Log(), LOG_INFO, "PlayAudio %s %d %d", url.c_str(), static_cast<int>(start),
         audio ? 1 : 0);
  // Start in bytes 0-3, big-endian, the URL field in 4-259 and the flag at 260; the rest stays
  // zero.
  Bytes payload(292, 0);
  PutBE32(payload, 0, start);
  CopyText(payload, 4, url, 256);
  payload[260] = audio ? 1 : 0;
  last_audio_flag_ = audio;
  // Waits 5 seconds less than the alive time-out, 15 with the default of 20, so the request gives
  // up first. SetAliveTimeout needs a value above 5 to leave a positive wait here.
  return MediaPlayRequest(REQ_PLAY_AUDIO, "PlayAudio", payload, alive_timeout_s_ - 5, url, true);
}

int CmdClient::RepeatMedia(const std::string& url) {
  QZ_LOG(Log(), LOG_INFO, "RepeatMedia %s %d %d", url.c_str(), last_media_audio_ ? 1 : 0,
         last_audio_flag_ ? 1 : 0);
  if (last_media_audio_)
    return PlayAudio(url, 0, last_audio_flag_);
  // The position and mode of the earlier PlayVideo are not kept, so a repeat uses 0 and 3. Audio
  // above starts again from 0 with its last flag.
  return PlayVideo(0, 3, url);
}

int CmdClient::StopVideo(uint8_t reason, const std::string& url, const uint8_t extra[4]) {
  QZ_LOG(Log(), LOG_INFO, "StopVideo 0x%02X %s 0x%02X 0x%02X 0x%02X 0x%02X %d", reason, url.c_str(),
         extra[0], extra[1], extra[2], extra[3], play_state_.load());
  std::lock_guard lock(client_lock_);
  const int old_state = play_state_;
  // With no media playing or paused there is nothing to stop, and the call reports success without
  // sending. MediaPlayRequest depends on this test when it cancels.
  if (old_state != PLAY_MEDIA && old_state != PLAY_MEDIA_PAUSED)
    return SetAnswer(1);
  // The length field has 16 bits. Testing before the state changes means a refused URL leaves the
  // play state alone.
  if (url.size() > 0xFFFF)
    return SetError(-ENAMETOOLONG, url.substr(0, 32));
  play_state_ = PLAY_IDLE;
  const size_t length = url.size();
  // One reason byte, two length bytes, the URL and four extra bytes: a 10-character URL makes 17
  // bytes with the extra bytes at 13-16.
  Bytes payload(length + 7, 0);
  payload[0] = reason;
  PutLE16(payload, 1, static_cast<uint16_t>(length));
  CopyText(payload, 3, url, length);
  std::memcpy(payload.data() + 3 + length, extra, 4);
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_STOP_VIDEO, "StopVideo", payload, kStopVideoTimeoutS, &answer);
  // As with images, a timed-out stop keeps the idle state, while a refusal or another error
  // restores the old one.
  if ((result < 0 && result != SDK_E_COMMAND_TIMEOUT) || (result >= 0 && answer == 0))
    play_state_ = old_state;
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "StopVideo RET 0x%02X", answer);
  return SetAnswer(answer);
}

int CmdClient::PauseVideo(uint8_t value, const std::string& url) {
  QZ_LOG(Log(), LOG_INFO, "PauseVideo 0x%02X %s %d", value, url.c_str(), play_state_.load());
  std::lock_guard lock(client_lock_);
  const int old_state = play_state_;
  if (old_state != PLAY_MEDIA && old_state != PLAY_MEDIA_PAUSED)
    return SetAnswer(1);
  if (url.size() > 0xFFFF)
    return SetError(-ENAMETOOLONG, url.substr(0, 32));
  // The local state flips between playing and paused whatever value says; value is only passed on
  // to the receiver. A refusal or failure, time-outs included, flips it back.
  play_state_ = old_state == PLAY_MEDIA ? PLAY_MEDIA_PAUSED : PLAY_MEDIA;
  Bytes payload(url.size() + 3, 0);
  payload[0] = value;
  PutLE16(payload, 1, static_cast<uint16_t>(url.size()));
  CopyText(payload, 3, url, url.size());
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_PAUSE_VIDEO, "PauseVideo", payload, kDefaultTimeoutS, &answer);
  if (result < 0 || answer == 0)
    play_state_ = old_state;
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "PauseVideo RET 0x%02X", answer);
  return SetAnswer(answer);
}

int CmdClient::SetVideoVol(uint8_t volume) {
  QZ_LOG(Log(), LOG_INFO, "SetVideoVol 0x%02X", volume);
  std::lock_guard lock(client_lock_);
  // Setting a level while muted first turns the sound back on, and a failure there ends the call
  // before the level is sent. The nested call locks client_lock_ again, which its recursive type
  // allows.
  if (volume != kToggleMute && muted_) {
    const int unmuted = MuteUnmuteVolume();
    if (unmuted < 0)
      return unmuted;
  }
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_SET_VIDEO_VOL, "SetVideoVol", {volume}, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  QZ_LOG(Log(), LOG_DEBUG, "SetVideoVol RET 0x%02X", answer);
  return SetAnswer(answer);
}

int CmdClient::MuteUnmuteVolume() {
  QZ_LOG(Log(), LOG_INFO, "MuteUnmuteVolume %d", muted_ ? 1 : 0);
  std::lock_guard lock(client_lock_);
  const int state = play_state_;
  // Without connected media only the local flag flips and nothing is sent; MediaPlayRequest later
  // hands that flag to the pre-buffer wait.
  if (ConnectedFlag() && (state == PLAY_MEDIA || state == PLAY_MEDIA_PAUSED)) {
    int answer = 0;
    const int result = AnswerByteRequest(REQ_SET_VIDEO_VOL, "SetVideoVol", {kToggleMute},
                                         kDefaultTimeoutS, &answer);
    if (result < 0)
      return result;
    // A refusal has to become an error, because a plain 0 from this method means the sound is now
    // muted.
    if (answer == 0)
      return SetError(SDK_E_SET_VIDEO_VOL);
  }
  // Flipped only after the receiver agreed, so the flag does not move when the request fails.
  muted_ = !muted_;
  return SetAnswer(muted_ ? 0 : 1);
}

int CmdClient::GetMuteState() {
  QZ_LOG(Log(), LOG_INFO, "GetMuteState %d", muted_ ? 1 : 0);
  return SetAnswer(muted_ ? 0 : 1);
}

int CmdClient::SeekVideo(uint8_t value, uint32_t seek, const std::string& url) {
  QZ_LOG(Log(), LOG_INFO, "SeekVideo 0x%02X %d %s", value, static_cast<int>(seek), url.c_str());
  if (url.size() > 0xFFFF)
    return SetError(-ENAMETOOLONG, url.substr(0, 32));
  int answer = 0;
  {
    std::lock_guard lock(client_lock_);
    prebuf_done_ = false;
    // Value at 0, seek at 1-4, zeros at 5-8, URL length at 9-10, then the URL. Seek is
    // little-endian, unlike the start in PlayAudio: 300 goes out as 2C 01 00 00.
    Bytes payload(url.size() + 11, 0);
    payload[0] = value;
    PutLE32(payload, 1, seek);
    PutLE16(payload, 9, static_cast<uint16_t>(url.size()));
    CopyText(payload, 11, url, url.size());
    const int result =
        AnswerByteRequest(REQ_SEEK_VIDEO, "SeekVideo", payload, kDefaultTimeoutS, &answer);
    if (result < 0)
      return result;
    QZ_LOG(Log(), LOG_DEBUG, "SeekVideo RET 0x%02X", answer);
    SetAnswer(answer);
  }
  // Started after the lock is released, as for a play request, but with 66 passes instead of 200
  // and no mute toggle.
  if (answer == 1)
    StartWaitPreBufDone(66, false);
  return answer;
}

// Shared by queries whose result is a signed big-endian number in the first four answer bytes. The
// payload is payload_size zero bytes, and return_format must take exactly one int.
int CmdClient::RequestFourByteValue(uint8_t request, const char* name, size_t payload_size,
                                    const char* return_format, int negative_error) {
  QZ_LOG(Log(), LOG_INFO, "%s", name);
  std::lock_guard lock(client_lock_);
  Bytes answer;
  const int result = Request(request, name, Bytes(payload_size, 0), kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  // FF FF FF FF becomes -1. Fewer than four bytes give 0, and bytes after the fourth are ignored,
  // as with the 20-byte duration answer.
  const int value = answer.size() >= 4 ? static_cast<int32_t>(GetBE32(answer.data())) : 0;
  QZ_LOG(Log(), LOG_DEBUG, return_format, value);
  // A negative value turns into the caller's own error code; passing 0 as negative_error, as
  // GetSenderCount does, returns the value unchanged.
  if (value < 0 && negative_error != 0)
    return SetError(negative_error);
  return SetAnswer(value);
}

int CmdClient::GetVideoPos() {
  return RequestFourByteValue(REQ_GET_VIDEO_POS, "GetVideoPos", 0, "GetVideoPos VPOS_RET %d",
                              SDK_E_VIDEO_POSITION);
}

int CmdClient::GetVideoDuration() {
  return RequestFourByteValue(REQ_GET_VIDEO_DURATION, "GetVideoDuration", 16,
                              "GetVideoDuration VDUR_RET %d", SDK_E_VIDEO_DURATION);
}

int CmdClient::GetSenderCount() {
  return RequestFourByteValue(REQ_GET_SENDER_COUNT, "GetSenderCount", 0,
                              "GetSenderCount SCNT_RET %d", 0);
}

// The pointer arguments work both ways: they carry the wanted settings out and, when the
// receiver's result byte is 0, come back with the settings it chose.
int CmdClient::SetFrameBuffer(uint16_t* w, uint16_t* h, uint8_t* abpp, uint8_t* color_space,
                              bool scaler, uint8_t* coding, uint16_t aw, uint16_t ah,
                              uint8_t rotation) {
  QZ_LOG(Log(), LOG_INFO,
         "SetFrameBuffer w:%hu h:%hu abpp:%d cs:%d scl:%d cd:%d aw:%hu ah:%hu rot:%d", *w, *h,
         *abpp, *color_space, scaler ? 1 : 0, *coding, aw, ah, rotation);
  std::lock_guard lock(client_lock_);
  Bytes payload(21, 0);
  PutBE16(payload, 0, *w);
  PutBE16(payload, 2, *h);
  payload[4] = *abpp;
  payload[5] = *color_space;
  payload[6] = scaler ? 1 : 0;
  payload[7] = *coding;
  PutBE16(payload, 8, aw);
  PutBE16(payload, 10, ah);
  payload[12] = rotation;
  Bytes answer;
  const int result =
      Request(REQ_SET_FRAME_BUFFER, "SetFrameBuffer", payload, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  // Returns 0 with the caller's settings unchanged when the answer is missing or has another size.
  if (answer.size() != 21)
    return SetAnswer(0);
  // Byte 6 holds the scaler flag in the request but the result in the answer. Here 0 is the value
  // that brings new settings, in contrast to the one-byte answers where 0 is a refusal.
  if (answer[6] == 0) {
    *w = GetBE16(&answer[0]);
    *h = GetBE16(&answer[2]);
    *abpp = answer[4];
    *color_space = answer[5];
    // A coding of 0 in the answer keeps the one the caller asked for.
    if (answer[7] != 0)
      *coding = answer[7];
    QZ_LOG(Log(), LOG_DEBUG, "SetFrameBuffer recv %hu %hu %d %d %d", *w, *h, *abpp, *color_space,
           *coding);
  }
  return SetAnswer(answer[6]);
}

int CmdClient::SupervisorLogin(const std::string& password) {
  QZ_LOG(Log(), LOG_INFO, "SupervisorLogin %s", "xxxx");
  std::lock_guard lock(client_lock_);
  Bytes payload(20, 0);
  // A password longer than 20 bytes is cut to the field; a shorter one is padded with zeros.
  CopyText(payload, 0, password, 20);
  int answer = 0;
  const int result = AnswerByteRequest(REQ_SUPERVISOR_LOGIN, "SupervisorLogin", payload,
                                       kDefaultTimeoutS, &answer);
  return result < 0 ? result : SetAnswer(answer);
}

int CmdClient::SetPreBufTime(uint16_t time, bool forced, bool first) {
  // Locking is put off because the two paths differ: a forced call waits its turn, while an
  // unforced one returns at once if the time is unchanged or another thread is in a request.
  std::unique_lock lock(client_lock_, std::defer_lock);
  if (forced) {
    lock.lock();
  } else {
    // The stored time starts at -1, which no uint16_t equals, so the first unforced call is not
    // skipped.
    if (last_prebuf_time_ == time)
      return SetError(0);
    // Fails only when another thread holds the mutex; a thread already inside a request gets it
    // again, since it is recursive.
    if (!lock.try_lock())
      return SetError(SDK_E_REENTRY, "CmdClient::SetPreBufTime");
  }
  QZ_LOG(Log(), LOG_INFO, "SetPreBufTime %d %d", time, forced ? 1 : 0);
  // Time in bytes 0-1, big-endian, then the first and forced flags; 500 is written as 01 F4.
  Bytes payload(18, 0);
  PutBE16(payload, 0, time);
  payload[2] = first ? 1 : 0;
  payload[3] = forced ? 1 : 0;
  int answer = 0;
  const int result =
      AnswerByteRequest(REQ_SET_PRE_BUF_TIME, "SetPreBufTime", payload, kDefaultTimeoutS, &answer);
  if (result < 0)
    return result;
  // Remembered only once the receiver took it, so a refused time is sent again next time.
  if (answer != 0)
    last_prebuf_time_ = time;
  return SetAnswer(answer);
}

// ---- input frames -----------------------------------------------------------------------------

int CmdClient::SendInputFrame(const Bytes& frame) {
  // This one check covers touch, mouse and input events alike: a receiver without touch support
  // gets none of them.
  if (!SupportsTouchEvent())
    return SetError(SDK_E_RECEIVER_TOO_OLD);
  std::lock_guard lock(client_lock_);
  return SendCommandData(frame.data(), frame.size(), 0, false);
}

int CmdClient::SendTouchEvent(uint8_t id, uint16_t x, uint16_t y, uint8_t state) {
  QZ_LOG(Log(), LOG_INFO, "SendTouchEvent id:%d x:%d y:%d st:0x%02X", id, x, y, state);
  Bytes frame(8, 0);
  frame[0] = EVT_TOUCH_EVENT;
  frame[1] = id;
  PutBE16(frame, 2, x);
  PutBE16(frame, 4, y);
  frame[6] = state;
  const int sent = SendInputFrame(frame);
  // Success is reported as the frame size, 8 here, instead of the value the send returned.
  return sent < 0 ? sent : static_cast<int>(frame.size());
}

int CmdClient::SendMouseEvent(bool left, bool right, bool middle, int8_t dx, int8_t dy,
                              int8_t wheel) {
  QZ_LOG(Log(), LOG_INFO, "SendMouseEvent l:%d r:%d m:%d dx:%d dy:%d wh:%d", left, right, middle,
         dx, dy, wheel);
  Bytes frame(5, 0);
  frame[0] = EVT_MOUSE_COMMAND;
  // One bit per button, so left and middle together give 0x05. The signed movements below keep
  // their bit pattern, and a dx of -1 is sent as FF.
  frame[1] = static_cast<uint8_t>((left ? 0x01 : 0) | (right ? 0x02 : 0) | (middle ? 0x04 : 0));
  frame[2] = static_cast<uint8_t>(dx);
  frame[3] = static_cast<uint8_t>(dy);
  frame[4] = static_cast<uint8_t>(wheel);
  const int sent = SendInputFrame(frame);
  return sent < 0 ? sent : static_cast<int>(frame.size());
}

int CmdClient::SendInputEvent(uint16_t type, uint16_t code, int32_t value) {
  QZ_LOG(Log(), LOG_INFO, "SendInputEvent type:%d code:%d value:%d", type, code, value);
  // Packed without padding: type at 1, code at 3, value at 5. A value of -2 goes out as FF FF FF
  // FE.
  Bytes frame(9, 0);
  frame[0] = EVT_INPUT_EVENT;
  PutBE16(frame, 1, type);
  PutBE16(frame, 3, code);
  PutBE32(frame, 5, static_cast<uint32_t>(value));
  const int sent = SendInputFrame(frame);
  return sent < 0 ? sent : static_cast<int>(frame.size());
}

int CmdClient::SetPenAttribute(uint8_t red, uint8_t green, uint8_t blue, uint8_t width) {
  QZ_LOG(Log(), LOG_INFO, "SetPenAttribute cl:%02X%02X%02X w:%d", red, green, blue, width);
  // Uses the same test as the input frames, but this is a request that waits for the receiver's
  // answer.
  if (!SupportsTouchEvent())
    return SetError(SDK_E_RECEIVER_TOO_OLD);
  std::lock_guard lock(client_lock_);
  Bytes payload(32, 0);
  payload[0] = red;
  payload[1] = green;
  payload[2] = blue;
  payload[3] = width;
  int answer = 0;
  const int result = AnswerByteRequest(REQ_SET_PEN_ATTRIBUTE, "SetPenAttribute", payload,
                                       kDefaultTimeoutS, &answer);
  return result < 0 ? result : SetAnswer(answer);
}

// ---- small state ------------------------------------------------------------------------------

int CmdClient::GetPreBufTime() {
  // Read once, so the test and the returned value agree even if SetPreBufTime stores a new time in
  // between. Both "none set" (-1) and an unsupporting receiver give 0.
  const int time = last_prebuf_time_;
  return SupportsPreBuf() && time >= 0 ? time : 0;
}

int CmdClient::GetKey(uint8_t key[4]) {
  QZ_LOG(Log(), LOG_INFO, "GetKey");
  std::lock_guard lock(client_lock_);
  Bytes answer;
  const int result = Request(REQ_GET_KEY, "GetKey", {}, kDefaultTimeoutS, &answer);
  // The key buffer is written only on a complete 4-byte answer and otherwise keeps its contents.
  if (result == 0 && answer.size() == 4)
    std::memcpy(key, answer.data(), 4);
  return result;
}

int CmdClient::GetPlayState() {
  return play_state_;
}

void CmdClient::SetPlayState(int state) {
  // Changes the local record only: nothing is sent and client_lock_ is not taken, so a request in
  // progress may still overwrite it when it restores its old state.
  play_state_ = state;
}

void CmdClient::SetAliveTimeout(int seconds) {
  // Also changes how long PlayAudio waits, as that time-out is derived from this one.
  alive_timeout_s_ = seconds;
}
