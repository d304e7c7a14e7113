// Receiver events and their acknowledgements, the ROCK/ROLL keep-alive and the pre-buffer wait.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "JXSClientSDK/JXPClient/TimedWait.h"
#include "platform/core/byte_order.h"
#include "platform/core/thread_name.h"
#include "platform/net/socket.h"

namespace net = velmora::platform;
using velmora::platform::GetBE16;
using velmora::platform::GetBE32;
using velmora::platform::GetLE16;
using velmora::platform::HexText;
using velmora::platform::PutBE32;

namespace {

// One pass of the keep-alive thread; the closing of the connection ends it early.
constexpr std::chrono::milliseconds kAlivePass{900};
// Measured from the last ROCK that was sent successfully, and tested once per pass, so the real
// spacing is rounded up to whole passes.
constexpr uint64_t kRockIntervalMs = 3000;
// Zero bytes that follow the result in the refresh acknowledgement, which makes that frame 8 + 1 +
// 1 + 14 = 24 bytes long.
constexpr size_t kRefreshAckExtra = 14;
// Reason (1 byte), text length (2), text area (256) and status (4); the status therefore starts at
// offset 259.
constexpr size_t kStopVideoEventSize = 263;

}  // namespace

// ---- event readers and handlers ---------------------------------------------------------------

void CmdClient::RegisterEvents() {
  // Builds a reader for a payload of constant size. The inner lambda copies length and name, so it
  // stays valid after RegisterEvents returns, and it passes the result of ReadAppend through,
  // logging only a complete read.
  auto fixed = [this](size_t length, const char* name) {
    return [this, length, name](Bytes& payload) {
      payload.clear();
      const int read = ReadAppend(payload, length);
      if (read == static_cast<int>(length)) {
        if (length == 1)
          QZ_LOG(Log(), LOG_DEBUG, "Recv1ByteData 0x%02X", payload[0]);
        else if (name)
          QZ_LOG(Log(), LOG_DEBUG, "%s", name);
      }
      return read;
    };
  };
  SetReader(EVT_REFRESH_SCREEN, fixed(15, "Recv15ByteData"));
  for (uint8_t code : {EVT_START_PLAY_IMAGE, EVT_STOP_PLAY_IMAGE, EVT_PAUSE_PLAY_IMAGE,
                       EVT_DEVICE_NOTICE, EVT_SIDEBAR})
    SetReader(code, fixed(1, nullptr));
  // Two fields of 32 bytes, name and then value, which OnChangeValueImpl splits at offset 32.
  SetReader(EVT_CHANGE_VALUE, fixed(64, "RecvChangeValueData"));
  SetReader(EVT_RELAY_COMMAND, fixed(7, nullptr));
  SetReader(EVT_MOUSE_COMMAND, fixed(7, nullptr));
  SetReader(EVT_TOUCH_EVENT, fixed(7, nullptr));
  SetReader(EVT_KEYBOARD_COMMAND, fixed(19, nullptr));
  // These three payloads carry a length of their own, so their readers fetch a fixed head first
  // and decide from it how to go on.
  SetReader(EVT_STOP_VIDEO, [this](Bytes& payload) { return ReadStopVideoEvent(payload); });
  SetReader(EVT_FORWARD_MESSAGE,
            [this](Bytes& payload) { return ReadForwardMessageEvent(payload); });
  SetReader(EVT_STRING_INPUT, [this](Bytes& payload) { return ReadStringInputEvent(payload); });

  SetHandler(EVT_REFRESH_SCREEN, [this](const Bytes& p) { return OnRefreshScreen(p); });
  SetHandler(EVT_START_PLAY_IMAGE, [this](const Bytes& p) { return OnStartPlayImage(p); });
  SetHandler(EVT_STOP_PLAY_IMAGE, [this](const Bytes& p) { return OnStopPlayImage(p); });
  SetHandler(EVT_PAUSE_PLAY_IMAGE, [this](const Bytes& p) { return OnPausePlayImage(p); });
  SetHandler(EVT_CHANGE_VALUE, [this](const Bytes& p) { return OnChangeValueImpl(p); });
  SetHandler(EVT_DEVICE_NOTICE, [this](const Bytes& p) { return OnDeviceNotice(p); });
  SetHandler(EVT_STOP_VIDEO, [this](const Bytes& p) { return OnStopVideoImpl(p); });
  SetHandler(EVT_FORWARD_MESSAGE, [this](const Bytes& p) { return OnForwardMessageImpl(p); });
  SetHandler(EVT_SIDEBAR, [this](const Bytes& p) { return OnSidebar(p); });
  SetHandler(EVT_RELAY_COMMAND, [this](const Bytes& p) { return OnRelayCommand(p); });
  SetHandler(EVT_KEYBOARD_COMMAND, [this](const Bytes& p) { return OnKeyboardCommand(p); });
  SetHandler(EVT_MOUSE_COMMAND, [this](const Bytes& p) { return OnMouseCommand(p); });
  SetHandler(EVT_TOUCH_EVENT, [this](const Bytes& p) { return OnTouchEventImpl(p); });
  SetHandler(EVT_STRING_INPUT, [this](const Bytes& p) { return OnStringInput(p); });
}

// The event has a constant size on the wire however short its text is. The three-byte head is read
// first so that a bad length is rejected before the remaining 260 bytes are read.
int CmdClient::ReadStopVideoEvent(Bytes& payload) {
  payload.clear();
  if (ReadAppend(payload, 3) < 0)
    return -1;
  QZ_LOG(Log(), LOG_DEBUG, "RecvStopVideoData");
  // The length is little-endian here, unlike the big-endian fields of the other events.
  // OnStopVideoImpl builds its string from this length without another check, so this test keeps
  // it inside the text area.
  if (GetLE16(&payload[1]) > kStopVideoTextArea) {
    QZ_LOG(Log(), LOG_ERROR, "RecvStopVideoData text length %d over the text area",
           GetLE16(&payload[1]));
    errno = EMSGSIZE;
    return -1;
  }
  if (ReadAppend(payload, kStopVideoEventSize - 3) < 0)
    return -1;
  return static_cast<int>(payload.size());
}

int CmdClient::ReadForwardMessageEvent(Bytes& payload) {
  payload.clear();
  if (ReadAppend(payload, 32) < 0)
    return -1;
  const uint32_t size = GetBE32(&payload[4]);
  // The size comes from the peer, so it is limited before ReadAppend is asked for that many bytes.
  // The body follows the 32-byte head in the same buffer.
  if (size > kMaxForwardMessageSize) {
    QZ_LOG(Log(), LOG_ERROR, "RecvForwardMessageData size %u over the limit", size);
    errno = EMSGSIZE;
    return -1;
  }
  if (ReadAppend(payload, size) < 0)
    return -1;
  return static_cast<int>(payload.size());
}

int CmdClient::ReadStringInputEvent(Bytes& payload) {
  payload.clear();
  if (ReadAppend(payload, 16) < 0)
    return -1;
  const uint16_t value = GetBE16(&payload[0]);
  const uint16_t length = GetBE16(&payload[2]);
  // Both fields are written back in host byte order, so a handler must read them as native 16-bit
  // values and not with GetBE16. The length cannot exceed 65535, which bounds the whole payload at
  // 65551 bytes.
  std::memcpy(&payload[0], &value, 2);
  std::memcpy(&payload[2], &length, 2);
  if (ReadAppend(payload, length) < 0)
    return -1;
  return static_cast<int>(payload.size());
}

int CmdClient::OnChangeValueImpl(const Bytes& payload) {
  QZ_LOG(Log(), LOG_DEBUG, "OnChangeValueImpl");
  // Both pointers lead into the payload and carry no terminator; each covers exactly 32 bytes.
  return OnChangeValue(payload.data(), payload.data() + 32);
}

int CmdClient::OnStopVideoImpl(const Bytes& payload) {
  QZ_LOG(Log(), LOG_DEBUG, "OnStopVideoImpl");
  const size_t length = GetLE16(&payload[1]);
  const std::string url(reinterpret_cast<const char*>(&payload[3]), length);
  return OnStopVideo(payload[0], url, &payload[259]);
}

int CmdClient::OnTouchEventImpl(const Bytes& payload) {
  // Byte 0 is the id, bytes 1-2 and 3-4 are big-endian x and y, and byte 5 is the state. The
  // seventh byte is not used.
  OnTouchEvent(payload[0], GetBE16(&payload[1]), GetBE16(&payload[3]), payload[5]);
  return -1;
}

int CmdClient::OnForwardMessageImpl(const Bytes& payload) {
  const uint32_t id = GetBE32(&payload[0]);
  const uint32_t size = GetBE32(&payload[4]);
  const uint8_t no_reply = payload[8];
  QZ_LOG(Log(), LOG_DEBUG, "OnForwardMessageImpl id:%d size:%d dontrep:0x%02X",
         static_cast<int>(id), static_cast<int>(size), no_reply);
  Bytes reply;
  OnForwardMessage(id, size, payload.data() + 32, &reply);
  // The handler runs in either case; a nonzero byte 8 only suppresses the answer. The answer has a
  // 16-byte head with the reply size in its first four bytes: a 5-byte reply makes 21 bytes
  // beginning 00 00 00 05.
  if (!no_reply) {
    Bytes answer(16 + reply.size(), 0);
    PutBE32(answer, 0, static_cast<uint32_t>(reply.size()));
    std::copy(reply.begin(), reply.end(), answer.begin() + 16);
    AckCommand(ANS_FORWARD_MESSAGE, "OnForwardMessage", answer);
  }
  // The answer above already uses code 0xC1, the event code + 1. HandleRetVal sends nothing for
  // -1, so this result adds no second acknowledgement.
  return -1;
}

// ---- event slots ------------------------------------------------------------------------------

int CmdClient::OnStartPlayImage(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnStartPlayImage 0x%02X %d", payload[0], play_state_.load());
  std::lock_guard lock(client_lock_);
  play_state_ = PLAY_IMAGE;
  return payload[0];
}

int CmdClient::OnStopPlayImage(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnStopPlayImage 0x%02X %d", payload[0], play_state_.load());
  std::lock_guard lock(client_lock_);
  // Only the image states fall back to idle, so a stop for images leaves running or paused media
  // untouched.
  if (play_state_ == PLAY_IMAGE || play_state_ == PLAY_IMAGE_PAUSED)
    play_state_ = PLAY_IDLE;
  return 1;
}

int CmdClient::OnPausePlayImage(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnPausePlayImage 0x%02X %d", payload[0], play_state_.load());
  std::lock_guard lock(client_lock_);
  // A pause takes effect only while an image is playing; in other states the payload byte is still
  // returned, but the state stays.
  if (play_state_ == PLAY_IMAGE)
    play_state_ = PLAY_IMAGE_PAUSED;
  return payload[0];
}

int CmdClient::OnChangeValue(const uint8_t name[32], const uint8_t value[32]) {
  QZ_LOG(Log(), LOG_INFO, "OnChangeValue %s %s", HexText({name, 32}).c_str(),
         HexText({value, 32}).c_str());
  return 1;
}

int CmdClient::OnDeviceNotice(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnDeviceNotice 0x%02X", payload[0]);
  if (payload[0] == NOTICE_PRE_BUF_DONE) {
    // The flag is set under the lock before waiters are woken. Because it stays set, a notice that
    // comes before StartWaitPreBufDone makes that call return without starting a thread.
    boost::lock_guard lock(prebuf_lock_);
    prebuf_done_ = true;
    prebuf_condition_.notify_all();
  }
  return 1;
}

int CmdClient::OnStopVideo(uint8_t reason, const std::string& url, const uint8_t status[4]) {
  QZ_LOG(Log(), LOG_INFO, "OnStopVideo 0x%02X %s 0x%02X 0x%02X 0x%02X 0x%02X", reason, url.c_str(),
         status[0], status[1], status[2], status[3]);
  {
    // The state changes before the wake-up, so the loop in WaitPreBufDone finds it is no longer
    // PLAY_MEDIA and ends, although prebuf_done_ is not set here. The locks are taken in the order
    // client_lock_, prebuf_lock_; keep that order elsewhere to avoid a deadlock.
    std::lock_guard lock(client_lock_);
    if (play_state_ == PLAY_MEDIA || play_state_ == PLAY_MEDIA_PAUSED)
      play_state_ = PLAY_IDLE;
    boost::lock_guard prebuf(prebuf_lock_);
    prebuf_condition_.notify_all();
  }
  // Joined outside the client lock: the waiter takes that lock to mute the receiver again.
  JoinPreBufThread();
  return 1;
}

int CmdClient::OnRefreshScreen(const Bytes&) {
  QZ_LOG(Log(), LOG_INFO, "OnRefreshScreen");
  std::lock_guard lock(client_lock_);
  // Left here for HandleRetVal, which appends these bytes to the next acknowledgement it builds,
  // so this must run before it.
  ack_extra_.assign(kRefreshAckExtra, 0);
  return 1;
}

int CmdClient::OnRelayCommand(const Bytes&) {
  QZ_LOG(Log(), LOG_INFO, "OnRelayCommand");
  return -1;
}

int CmdClient::OnKeyboardCommand(const Bytes&) {
  QZ_LOG(Log(), LOG_INFO, "OnKeyboardCommand");
  return -1;
}

int CmdClient::OnMouseCommand(const Bytes&) {
  QZ_LOG(Log(), LOG_INFO, "OnMouseCommand");
  return -1;
}

void CmdClient::OnTouchEvent(int id, int x, int y, int state) {
  QZ_LOG(Log(), LOG_INFO, "OnTouchEvent id:%d x:%d y:%d state:0x%02X", id, x, y, state);
}

int CmdClient::OnStringInput(const Bytes&) {
  QZ_LOG(Log(), LOG_INFO, "OnStringInput");
  return -1;
}

void CmdClient::OnForwardMessage(uint32_t id, uint32_t size, const uint8_t*, Bytes* reply) {
  QZ_LOG(Log(), LOG_INFO, "OnForwardMessage id:%d size:%d reply:%d", static_cast<int>(id),
         static_cast<int>(size), static_cast<int>(reply->size()));
}

int CmdClient::OnSidebar(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnSidebar 0x%02X", payload[0]);
  return -1;
}

void CmdClient::OnAckError(uint8_t ack_code, int result, int error) {
  QZ_LOG(Log(), LOG_NOTICE, "OnAckError 0x%02X %d %d", ack_code, result, error);
}

void CmdClient::OnAliveTick() {}

// ---- acknowledgements -------------------------------------------------------------------------

void CmdClient::HandleRetVal(uint8_t code, int result) {
  Bytes extra;
  {
    std::lock_guard lock(client_lock_);
    QZ_LOG(Log(), LOG_DEBUG, "HandleRetVal 0x%02X %d %d", code, result,
           static_cast<int>(ack_extra_.size()));
    // Taken before the range check, so the extra bytes are used up even when no acknowledgement
    // goes out and cannot end up on a later one. The send below runs without the lock.
    extra.swap(ack_extra_);
  }
  // The result travels as one byte. Handlers use -1 to say that no acknowledgement is wanted.
  if (result < 0 || result > 255)
    return;
  const uint8_t ack = static_cast<uint8_t>(code + 1);
  Bytes frame(ack_header_, ack_header_ + 8);
  frame.push_back(ack);
  frame.push_back(static_cast<uint8_t>(result));
  frame.insert(frame.end(), extra.begin(), extra.end());
  QZ_LOG(Log(), LOG_INFO, "==> HandleRetVal ack event 0x%02X %d %d", ack, result,
         static_cast<int>(extra.size()));
  if (m_Socket.SendAll(frame.data(), frame.size()) < 0)
    OnAckError(ack, result, errno);
}

// ---- keep-alive -------------------------------------------------------------------------------

int CmdClient::Handshake(int fd) {
  // Never waits for the peer, so it has to be called again with the same descriptor until it
  // returns 0. ROCK goes out on the first call only, and partial answers are kept per descriptor:
  // 5 bytes now and 7 later complete the 12.
  boost::lock_guard lock(handshake_lock_);
  if (rock_sent_.insert(fd).second)
    net::SendBytes(fd, JXP_ALIVE_ROCK, JXP_ALIVE_FRAME_SIZE, 0);
  Bytes& collected = handshake_bytes_[fd];
  // Asking for no more than the missing bytes leaves whatever follows ROLL in the socket for the
  // next reader. Once 12 bytes are collected, later calls return -1, so the 0 is reported a single
  // time.
  const size_t missing = JXP_ALIVE_FRAME_SIZE - collected.size();
  if (missing == 0)
    return -1;
  uint8_t buffer[JXP_ALIVE_FRAME_SIZE];
  const long got = net::RecvBytes(fd, buffer, missing, MSG_DONTWAIT);
  if (got <= 0)
    return -1;
  collected.insert(collected.end(), buffer, buffer + got);
  if (collected.size() < JXP_ALIVE_FRAME_SIZE)
    return -1;
  return std::memcmp(collected.data(), JXP_ALIVE_ROLL, JXP_ALIVE_FRAME_SIZE) == 0 ? 0 : -1;
}

// Handles the four-byte word of a keep-alive frame. It peeks up to 50 times, kSliceMs apart, until
// all four bytes are there, so giving up on a short word leaves its bytes unread in the socket.
int CmdClient::OnCustCommand() {
  uint8_t word[4];
  long got = 0;
  int tries = 0;
  for (; tries < 50; ++tries) {
    got = m_Socket.Recv(word, 4, SocketHolder::kPeek, false);
    if (got == 0 || got == -1)
      return static_cast<int>(got);
    if (got == 4)
      break;
    QZ_LOG(Log(), LOG_NOTICE, "OnCustCommand recv few bytes %d", static_cast<int>(got));
    SleepMs(kSliceMs);
  }
  if (tries == 50) {
    QZ_LOG(Log(), LOG_NOTICE, "OnCustCommand not enough ROLL 4 bytes %d", static_cast<int>(got));
    return static_cast<int>(got);
  }
  // Peeking removed nothing, so the word is now read for real.
  got = m_Socket.RecvAll(word, 4);
  if (got < 4) {
    QZ_LOG(Log(), LOG_WARN, "OnCustCommand recv len mismatch peek len %d", static_cast<int>(got));
    return static_cast<int>(got);
  }
  if (std::memcmp(word, "ROLL", 4) == 0) {
    QZ_LOG(Log(), LOG_DEBUG, "<== Got ROLL");
    OnPeerAlive();
  } else {
    QZ_LOG(Log(), LOG_NOTICE, "OnCustCommand not ROLL");
  }
  // The word has been consumed even if it was not ROLL; in that case last_roll_ms_ is not renewed.
  return 4;
}

void CmdClient::OnPeerAlive() {
  // AliveThread measures the silence of the receiver from this moment.
  last_roll_ms_ = GetClock().NowMs();
  QZ_LOG(Log(), LOG_DEBUG, "OnPeerAlive %d", static_cast<int>(last_roll_ms_ & 0x7FFFFFFF));
}

void CmdClient::AliveThread() {
  QZ_LOG(Log(), LOG_DEBUG, "AliveThread begin");
  uint64_t last_rock_ms = 0;
  while (ConnectedFlag()) {
    if (!WaitWhileConnected(kAlivePass))
      break;
    OnAliveTick();
    const uint64_t now = GetClock().NowMs();
    if (now - last_roll_ms_ > static_cast<uint64_t>(alive_timeout_s_) * 1000) {
      ClaimConnectionLoss(SDK_E_ROLL_TIMEOUT);
      break;
    }
    // Comes after the timeout check, so silence is tested on every pass while ROCK is sent less
    // often. With 900 ms passes, 900, 1800 and 2700 ms are skipped and 3600 ms sends.
    if (now - last_rock_ms < kRockIntervalMs)
      continue;
    // Waiting for room first keeps a full send buffer from holding up this thread. On 0
    // last_rock_ms stays as it was, so the next pass tries again.
    const int writable = net::WaitWritable(GetSocket(), kSliceMs);
    if (writable < 0) {
      SetError(writable);
      break;
    }
    if (writable == 0) {
      QZ_LOG(Log(), LOG_NOTICE, "AliveThread !FD_ISSET(fsWrite)");
      continue;
    }
    if (m_Socket.SendAll(JXP_ALIVE_ROCK, JXP_ALIVE_FRAME_SIZE) < 0) {
      SetError(LastSocketError());
      break;
    }
    last_rock_ms = now;
    QZ_LOG(Log(), LOG_DEBUG, "==> Send ROCK %d", static_cast<int>(now & 0x7FFFFFFF));
  }
  QZ_LOG(Log(), LOG_DEBUG, "AliveThread end");
}

void CmdClient::OnConnectClose() {
  QZ_LOG(Log(), LOG_DEBUG, "OnConnectClose sock:%d", GetSocket());
  CloseConnect();
  QZ_LOG(Log(), LOG_ERROR, "Command socket disconnected!");
}

// ---- pre-buffer wait --------------------------------------------------------------------------

void CmdClient::JoinPreBufThread() {
  // The pointer is moved out under the lock, so of two concurrent callers only one gets the thread
  // to join. The join itself runs without the lock. Callers must not hold client_lock_, which the
  // waiter may need before it can end.
  std::unique_ptr<boost::thread> thread;
  {
    boost::lock_guard lock(prebuf_thread_lock_);
    thread = std::move(prebuf_thread_);
  }
  JoinAndDelete(thread);
}

void CmdClient::StartWaitPreBufDone(int passes, bool toggle_mute) {
  if (prebuf_done_)
    return;
  JoinPreBufThread();
  // Cleared after the old thread has been joined and before the new one exists, so a true value
  // can only come from the new thread.
  prebuf_started_ = false;
  try {
    auto thread = std::make_unique<boost::thread>(
        [this, passes, toggle_mute] { WaitPreBufDone(passes, toggle_mute); });
    boost::lock_guard lock(prebuf_thread_lock_);
    prebuf_thread_ = std::move(thread);
  } catch (const std::exception&) {
    QZ_LOG(Log(), LOG_CRIT, "WaitPreBufDone thread could not be started");
    return;
  }
  // Waits at most 400 x 15 ms = 6 s for the thread to report in. WaitPreBufDone calls
  // SetInWait(true) before it sets this flag, so the caller normally continues with the wait
  // already marked.
  for (int i = 0; i < 400 && !prebuf_started_; ++i)
    SleepMs(15);
}

void CmdClient::WaitPreBufDone(int passes, bool toggle_mute) {
  velmora::platform::NameCurrentThread("vm-prebuf");
  SetInWait(true);
  prebuf_started_ = true;
  QZ_LOG(Log(), LOG_DEBUG, "WaitPreBufDone");
  // For these receivers the caller's pass count is replaced.
  if (HasFbfBit0())
    passes = 1000;
  // Ends on the done notice, on leaving PLAY_MEDIA (a pause counts too) or after the last pass, so
  // the wait is bounded by about passes x kSliceMs.
  for (int i = 0; i < passes && play_state_ == PLAY_MEDIA && !prebuf_done_; ++i) {
    if (TimedWait(kSliceMs, prebuf_condition_, prebuf_lock_))
      break;
  }
  SetInWait(false);
  // Runs however the loop ended, including after a stop or with no notice. Clearing muted_ first
  // makes MuteUnmuteVolume start from the unmuted state.
  if (toggle_mute) {
    muted_ = false;
    MuteUnmuteVolume();
  }
  QZ_LOG(Log(), LOG_DEBUG, "PreBufDone");
}
