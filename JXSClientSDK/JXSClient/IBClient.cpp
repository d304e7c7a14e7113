#include "JXSClientSDK/JXSClient/IBClient.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <mutex>

#include "JXSClientSDK/JXSClientWire/IbWire.h"
#include "platform/core/thread_name.h"
#include "platform/net/socket.h"

namespace net = velmora::platform;

namespace {

// The pool is shared by every image stream of the process: made by the first client, deleted by
// the last.
std::mutex g_pool_mutex;
int g_instances = 0;
GrabbrPool* g_pool = nullptr;
std::shared_ptr<FrameSourceFactory> g_factory;

// Hands the pool the sources of whatever factory was chosen when the pool was made.
class SharedFactory : public FrameSourceFactory {
 public:
  explicit SharedFactory(std::shared_ptr<FrameSourceFactory> target) : target_(std::move(target)) {}
  std::shared_ptr<CFrameBufferBase> CreateCapture() override { return target_->CreateCapture(); }
  std::shared_ptr<CFrameBufferBase> CreateStillImage(const std::string& path) override {
    return target_->CreateStillImage(path);
  }

 private:
  std::shared_ptr<FrameSourceFactory> target_;
};

}  // namespace

IBClient::IBClient()
    : picpack_path_(velmora::platform::PluginPath("PicPack")),
      picpack_(std::make_unique<velmora::platform::PicPackEncoder>(picpack_path_)),
      avcpack_(std::make_unique<velmora::platform::AvcPackEncoder>()) {
  {
    std::lock_guard lock(g_pool_mutex);
    if (g_instances++ == 0) {
      std::unique_ptr<FrameSourceFactory> factory;
      if (g_factory)
        factory = std::make_unique<SharedFactory>(g_factory);
      g_pool = new GrabbrPool(&IBClient::BlockCallback, std::move(factory));
    }
    pool_ = g_pool;
  }
  SetCmdPrefix(IB_FRAME_PREFIX.data(), IB_FRAME_PREFIX.size());
  SetReader(IB_CODE_ACK, [this](Bytes& payload) { return ReadAppend(payload, 4); });
  SetHandler(IB_CODE_ACK, [this](const Bytes& payload) { return OnRecvIbAck(payload); });
}

IBClient::~IBClient() {
  pool_->RemoveClient(this);
  QZ_LOG(Log(), LOG_DEBUG, "CloseConnect sock:%d", GetSocket());
  Stop(false);
  // The connection's threads call this object's overrides: they end before its members do.
  ShutdownThreads();
  std::lock_guard lock(g_pool_mutex);
  if (g_instances >= 1 && --g_instances == 0) {
    delete g_pool;
    g_pool = nullptr;
  }
}

void IBClient::UseFrameSourceFactory(std::shared_ptr<FrameSourceFactory> factory) {
  std::lock_guard lock(g_pool_mutex);
  g_factory = std::move(factory);
}

GrabbrPool* IBClient::SharedPool() {
  std::lock_guard lock(g_pool_mutex);
  return g_pool;
}

void IBClient::SetEncoderPlugins(const std::filesystem::path& picpack,
                                 const std::filesystem::path& avcpack) {
  Lock lock(control_lock_);
  picpack_path_ = picpack;
  picpack_ = std::make_unique<velmora::platform::PicPackEncoder>(picpack);
  avcpack_ = std::make_unique<velmora::platform::AvcPackEncoder>(avcpack);
}

void IBClient::SetLogger(Logger* logger) {
  ProtocolBase::SetLogger(logger);
  pool_->SetLogger(logger);
}

uint32_t IBClient::NowMs() {
  return static_cast<uint32_t>(GetClock().NowMs());
}

// ---- connection -------------------------------------------------------------------------------

void IBClient::SetWaitHandshake(bool wait) {
  wait_handshake_ = wait;
}

int IBClient::OpenConnect(const std::string& address, const std::vector<uint16_t>& ports) {
  QZ_LOG(Log(), LOG_DEBUG, "OpenConnect %s %d", address.c_str(), static_cast<int>(ports.size()));
  handshake_bytes_.clear();
  if (ProtocolBase::OpenConnect(address, ports, false, kConnectTimeoutS) != 0)
    return GetErrorCode();
  if (net::SetIntOption(GetSocket(), SOL_SOCKET, SO_SNDBUF, kSendBufferBytes) < 0)
    QZ_LOG(Log(), LOG_WARN, "OpenConnect setsockopt(SO_SNDBUF) failed %d", errno);
  ForgetAwaitedAcknowledgements();
  StartAckWatch();
  return SetError(0);
}

int IBClient::ReConnect() {
  // The new socket often gets the old one's number: bytes held for that number are stale.
  handshake_bytes_.clear();
  const int result = ProtocolBase::ReConnect();
  if (result >= 0) {
    // Blocks lost with the old connection are never acknowledged: the wait starts again with
    // the first block on the new one.
    ForgetAwaitedAcknowledgements();
    StartAckWatch();
  }
  return result;
}

int IBClient::Handshake(int fd) {
  if (!wait_handshake_)
    return 0;
  Bytes& held = handshake_bytes_[fd];
  if (held.size() >= IbHandshake::kSize)
    return -1;  // twelve wrong bytes: this socket is never accepted
  uint8_t buffer[IbHandshake::kSize];
  const long got = net::RecvBytes(fd, buffer, IbHandshake::kSize - held.size(), MSG_DONTWAIT);
  if (got <= 0)
    return -1;
  held.insert(held.end(), buffer, buffer + got);
  if (held.size() < IbHandshake::kSize || !IbHandshake::Matches(held))
    return -1;
  QZ_LOG(Log(), LOG_INFO, "IB connection handshake OK!");
  return 0;
}

int IBClient::OnRecvIbAck(const Bytes& payload) {
  if (payload.size() != IbAck::kPayloadSize)
    return -1;
  const uint32_t ack = IbAck::FromPayload(std::span<const uint8_t, 4>(payload.data(), 4)).sequence;
  // Compared with wrap-around: an acknowledgement of a block not yet sent is the peer's error
  // and would open the window for good.
  if (static_cast<int32_t>(ack - sequence_.load()) > 0) {
    QZ_LOG(Log(), LOG_WARN, "OnRecvIbAck %u ahead of %u ignored sock:%d", ack, sequence_.load(),
           GetSocket());
    return 1;
  }
  {
    Lock lock(ack_lock_);
    if (ack != last_ack_)
      ack_awaited_since_ms_ = ack == sequence_ ? 0 : GetClock().NowMs();
    last_ack_ = ack;
  }
  ack_condition_.notify_all();
  QZ_LOG(Log(), LOG_DEBUG, "OnRecvIbAck %d sock:%d", static_cast<int>(ack), GetSocket());
  return 1;
}

// ---- acknowledgement watch ------------------------------------------------------------------

void IBClient::StartAckWatch() {
  if (!StartInThreadGroup([this] {
        velmora::platform::NameCurrentThread("vm-ackwatch");
        WatchAcknowledgements();
      }))
    QZ_LOG(Log(), LOG_WARN, "acknowledgement watch not started sock:%d", GetSocket());
}

void IBClient::WatchAcknowledgements() {
  while (WaitWhileConnected(std::chrono::milliseconds(kAckWatchSliceMs))) {
    if (!AcknowledgementTimedOut())
      continue;
    QZ_LOG(Log(), LOG_ERROR, "IB acknowledgement time-out sn:%u ack:%u sock:%d", sequence_.load(),
           last_ack_.load(), GetSocket());
    ClaimConnectionLoss(SDK_E_IMAGE_BLOCK_SEND);
    return;
  }
}

void IBClient::AwaitAcknowledgement() {
  Lock lock(ack_lock_);
  if (ack_awaited_since_ms_ == 0)
    ack_awaited_since_ms_ = GetClock().NowMs();
}

void IBClient::ForgetAwaitedAcknowledgements() {
  Lock lock(ack_lock_);
  ack_awaited_since_ms_ = 0;
}

bool IBClient::AcknowledgementTimedOut() {
  const bool running = !Stopping() && pool_->GetState(this) == STATUS_RUNNING;
  Lock lock(ack_lock_);
  if (ack_awaited_since_ms_ == 0)
    return false;
  const uint64_t now = GetClock().NowMs();
  // A paused stream sends nothing and need not hear back: its wait starts again when it runs.
  if (!running) {
    ack_awaited_since_ms_ = now;
    return false;
  }
  return now - ack_awaited_since_ms_ >= kAckTimeoutMs;
}

void IBClient::CloseConnect() {
  QZ_LOG(Log(), LOG_DEBUG, "CloseConnect sock:%d", GetSocket());
  Stop(false);
  ProtocolBase::CloseConnect();
}

void IBClient::OnConnectClose() {
  Lock lock(close_lock_);
  QZ_LOG(Log(), LOG_ERROR, "IB socket disconnected! sock:%d", GetSocket());
  QZ_LOG(Log(), LOG_DEBUG, "OnConnectClose sock:%d", GetSocket());
  CloseConnect();
}

int IBClient::SendAll(const Bytes& buffer, int fd) {
  const auto start = GetClock().Now();
  size_t sent = 0;
  auto fail = [&](int code, const std::string& detail) {
    if (sent > 0) {
      // Part of a block is on the wire: the receiver would read the next block's bytes as the
      // rest of this one, so the stream ends here.
      QZ_LOG(Log(), LOG_ERROR, "SendAll broke off after %d of %d bytes sock:%d",
             static_cast<int>(sent), static_cast<int>(buffer.size()), fd);
      if (ClaimConnectionLoss(SDK_E_IMAGE_BLOCK_SEND))
        m_Socket.Shutdown();
    }
    return SetError(code, detail);
  };
  while (sent < buffer.size()) {
    if (!ConnectedFlag())
      return fail(SDK_E_IMAGE_BLOCK_SEND, "connection closed");
    const long result =
        net::SendBytes(fd, buffer.data() + sent, buffer.size() - sent, MSG_DONTWAIT);
    if (result > 0) {
      sent += static_cast<size_t>(result);
      continue;
    }
    if (result == -EAGAIN || result == -EWOULDBLOCK || result == -EINTR || result == 0) {
      if ((GetClock().Now() - start).count() >= kSendLimitMs)
        return fail(SDK_E_IMAGE_BLOCK_SEND, "time limit");
      // Wakes as soon as the socket takes more; the slice keeps the flags above in view.
      net::WaitWritable(fd, 15);
      continue;
    }
    return fail(static_cast<int>(result), "send");
  }
  return static_cast<int>(sent);
}

// ---- status -----------------------------------------------------------------------------------

int IBClient::GetStatus() {
  if (!IsConnected())
    return SetError(kStatusNotConnected);
  return SetError(pool_->GetState(this));
}

uint32_t IBClient::GetCapturedFrameCount() {
  return completed_frames_;
}

double IBClient::GetSentBytes() {
  return sent_bytes_;
}

int IBClient::GetNetworkQuality() {
  return network_quality_;
}

long IBClient::GetFirstCapTime() {
  return pool_->GetFirstCapTime(this);
}
