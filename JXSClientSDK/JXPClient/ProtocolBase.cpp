/*
 * Runs one framed command connection over TCP. Connecting tries several ports at once, adopts the
 * winning socket and starts a network thread and, unless declined, a dispatcher thread. The
 * network thread finds the prefix, reads the code and payload, and either completes the request
 * waiting in RequestCommand or queues an event for the dispatcher's handlers. `connected_` is the
 * shared end signal: whoever clears it wakes every sleeper, and a loss noticed by the connection
 * itself is reported on a separate thread. Readers and handlers must be registered before
 * connecting, as their tables have no lock.
 */
#include "JXSClientSDK/JXPClient/ProtocolBase.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "JXSClientSDK/JXPClient/TimedWait.h"
#include "platform/core/message_pump.h"
#include "platform/core/thread_name.h"
#include "platform/net/socket.h"

namespace net = velmora::platform;

namespace {

// One socket tried by ConnectPorts.
struct ConnectAttempt {
  // Owned by the attempt, so every socket still in the list is closed when ConnectPorts returns.
  net::Socket socket;
  uint16_t port = 0;
  bool writable_seen = false;
  bool failed = false;
};

}  // namespace

ProtocolBase::ProtocolBase() {
  // Fills all 256 codes so a lookup by received byte always finds a callable. `has_handler_` stays
  // false for these defaults, which is how ReadCodeAndPayload knows not to queue them.
  for (int code = 0; code < 256; ++code) {
    handlers_[code] = [this](const Bytes& payload) { return OnUnknownCommand(payload); };
    readers_[code] = [this](Bytes& payload) { return SkipPayload(payload); };
  }
}

ProtocolBase::~ProtocolBase() {
  // Only a last resort for subclasses: by now their part is destroyed and virtual hooks resolve to
  // this class, so a subclass whose hooks or handlers use its own members should call
  // ShutdownThreads in its own destructor.
  ShutdownThreads();
}

void ProtocolBase::ShutdownThreads() {
  // The exchange lets the first call do the work, so a subclass destructor and this one can both
  // call it.
  if (shut_down_.exchange(true))
    return;
  // The qualified name runs this class's version without virtual dispatch. CloseConnect joins the
  // network threads only; the dispatcher and the close notifier are joined below.
  ProtocolBase::CloseConnect();
  std::unique_ptr<boost::thread> dispatcher;
  std::unique_ptr<boost::thread> notifier;
  {
    boost::lock_guard lock(threads_lock_);
    dispatcher = std::move(m_pDispatcherThread);
    notifier = std::move(close_notifier_);
  }
  JoinAndDelete(dispatcher);
  JoinAndDelete(notifier);
}

void ProtocolBase::SetClock(velmora::platform::Clock* clock) {
  clock_ = clock ? clock : &velmora::platform::RealClock::Instance();
  m_Socket.SetClock(clock_);
}

long ProtocolBase::ElapsedMs(velmora::platform::Clock::TimePoint start) const {
  return static_cast<long>((clock_->Now() - start).count());
}

int ProtocolBase::LastSocketError() {
  // Must be called right after the failing socket call, before anything else changes errno. An
  // errno of 0 is taken as a connection closed by the peer.
  return errno != 0 ? -errno : SDK_E_CONNECTION_CLOSED;
}

void ProtocolBase::SetCmdPrefix(const uint8_t* prefix, size_t length) {
  QZ_LOG(Log(), LOG_DEBUG, "SetCmdPrefix %d", static_cast<int>(length));
  // Receiving reads the prefix under the receive lock and sending under `send_lock_`, so both are
  // needed. Taking them in one step avoids a deadlock with the network thread, which takes the
  // second while holding the first.
  std::scoped_lock lock(m_Socket.ReceiveLock(), send_lock_);
  cmd_prefix_.assign(prefix, prefix + length);
  send_buffer_ = cmd_prefix_;
  send_buffer_.push_back(0);
}

void ProtocolBase::SetCustCmdPrefix(const uint8_t* prefix) {
  QZ_LOG(Log(), LOG_DEBUG, "SetCustCmdPrefix");
  std::lock_guard lock(m_Socket.ReceiveLock());
  // The length comes from the command prefix, so SetCmdPrefix has to be called first and `prefix`
  // must hold at least that many bytes.
  cust_prefix_.assign(prefix, prefix + cmd_prefix_.size());
}

void ProtocolBase::SetSndRcvTimeout(int seconds) {
  QZ_LOG(Log(), LOG_DEBUG, "SetSndRcvTimeout %d", seconds);
  // Only stored here; SetSocketOptions applies it, so a socket already in use keeps its old
  // time-outs.
  snd_rcv_timeout_s_ = seconds;
}

void ProtocolBase::SetReader(uint8_t code, Reader reader) {
  readers_[code] = std::move(reader);
}

void ProtocolBase::SetHandler(uint8_t code, Handler handler) {
  handlers_[code] = std::move(handler);
  // Marks the code as an event to queue; without it a frame is read and then dropped.
  has_handler_[code] = true;
}

int ProtocolBase::OnUnknownCommand(const Bytes&) {
  QZ_LOG(Log(), LOG_DEBUG, "OnUnknownCommand sock:%d", GetSocket());
  return -1;
}

// Consumes nothing from the socket. It returns 1 because ReadCodeAndPayload takes 0 and -1 from a
// reader as a lost connection; a custom reader for an empty payload must follow the same rule.
int ProtocolBase::SkipPayload(Bytes& payload) {
  payload.clear();
  return 1;
}

int ProtocolBase::ReadAppend(Bytes& payload, size_t length) {
  const size_t start = payload.size();
  payload.resize(start + length);
  if (length == 0)
    return 0;
  const long got = m_Socket.RecvAll(payload.data() + start, length);
  if (got != static_cast<long>(length)) {
    // All or nothing: a short read restores the old size, so `payload` holds only complete parts.
    payload.resize(start);
    if (got > 0)
      errno = ETIMEDOUT;
    return -1;
  }
  return static_cast<int>(length);
}

// ---- connecting -------------------------------------------------------------------------------

int ProtocolBase::OpenConnect(const std::string& address, const std::vector<uint16_t>& ports,
                              bool no_dispatcher, int timeout_s) {
  // Closed before the lock is taken, because CloseConnect raises `stop_connect_`, which makes a
  // connect running on another thread give the lock up.
  CloseConnect();
  {
    std::lock_guard lock(connect_lock_);
    address_ = address;
    ports_ = ports;
    no_dispatcher_ = no_dispatcher;
    timeout_s_ = timeout_s;
  }
  return ConnectPorts(address, ports, no_dispatcher, timeout_s);
}

int ProtocolBase::ReConnect() {
  QZ_LOG(Log(), LOG_DEBUG, "ReConnect %s sock:%d", address_.c_str(), GetSocket());
  std::unique_lock lock(connect_lock_);
  if (!m_Socket.HasSocket())
    return SetError(SDK_E_INIT_OBJECT, "Invalid m_Socket");
  // The old threads must be gone before a new socket is adopted, or the old network thread could
  // read the new connection's first frames.
  ClearConnected();
  m_Socket.Shutdown();
  JoinConnectionThreads();
  m_Socket.Close();
  // Copies, since ConnectPorts holds references while it pumps messages, and code run by that pump
  // may call OpenConnect and assign these members.
  const std::string address = address_;
  const std::vector<uint16_t> ports = ports_;
  return ConnectPorts(address, ports, no_dispatcher_, timeout_s_);
}

// Takes ownership of `fd` from the start: the refusals below close it, so the caller must not use
// or close it after an error.
int ProtocolBase::InitSocket(int fd, bool no_dispatcher) {
  QZ_LOG(Log(), LOG_DEBUG, "InitSocket %d %d", fd, no_dispatcher ? 1 : 0);
  std::lock_guard lock(connect_lock_);
  if (in_wait_) {
    net::Socket(fd).Reset();
    return SetError(SDK_E_REENTRY, "ProtocolBase::InitSocket");
  }
  CloseConnect();
  if (m_Socket.HasSocket()) {
    net::Socket(fd).Reset();
    return SetError(SDK_E_NETWORK_THREAD_BUSY);
  }
  SetSocketOptions(fd);
  m_Socket.Adopt(fd);
  return StartThreads(no_dispatcher);
}

// Failures are logged and tolerated. SO_OOBINLINE keeps urgent bytes in the normal stream,
// TCP_NODELAY sends small command frames without delay, and the two time-outs bound blocking
// calls: 3 seconds becomes 3000 ms.
void ProtocolBase::SetSocketOptions(int fd) {
  if (net::SetIntOption(fd, SOL_SOCKET, SO_OOBINLINE, 1) < 0)
    QZ_LOG(Log(), LOG_WARN, "InitSocket setsockopt(SO_OOBINLINE) failed %d", errno);
  if (net::SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1) < 0)
    QZ_LOG(Log(), LOG_WARN, "InitSocket setsockopt(TCP_NODELAY) failed %d", errno);
  const int timeout_ms = snd_rcv_timeout_s_ * 1000;
  if (net::SetTimeoutOption(fd, SO_SNDTIMEO, timeout_ms) < 0)
    QZ_LOG(Log(), LOG_WARN, "InitSocket setsockopt(SO_SNDTIMEO) failed %d", errno);
  if (net::SetTimeoutOption(fd, SO_RCVTIMEO, timeout_ms) < 0)
    QZ_LOG(Log(), LOG_WARN, "InitSocket setsockopt(SO_RCVTIMEO) failed %d", errno);
}

// Starts a non-blocking connect to every port and keeps the first socket whose Handshake succeeds.
// Expects `connect_lock_` to be recursive, as ReConnect calls it with the lock held.
int ProtocolBase::ConnectPorts(const std::string& address, const std::vector<uint16_t>& ports,
                               bool no_dispatcher, int timeout_s) {
  QZ_LOG(Log(), LOG_DEBUG, "OpenConnect %s %d %d %d", address.c_str(),
         static_cast<int>(ports.size()), no_dispatcher ? 1 : 0, timeout_s);
  std::lock_guard lock(connect_lock_);
  // Tested before `stop_connect_` is reset: a nested OpenConnect made from the message pump is
  // refused, while the stop it raised still ends the outer connect.
  if (in_wait_)
    return SetError(SDK_E_REENTRY, "ProtocolBase::OpenConnect");
  if (m_Socket.HasSocket())
    return SetError(SDK_E_NETWORK_THREAD_BUSY);
  if (ports.empty())
    return SetError(SDK_E_EMPTY_PORT_LIST);
  stop_connect_ = false;

  std::string port_text;
  for (uint16_t port : ports)
    port_text += std::to_string(port) + " ";
  const auto target = net::ParseIpv4(address);

  std::vector<ConnectAttempt> attempts(ports.size());
  for (size_t i = 0; i < ports.size(); ++i) {
    ConnectAttempt& attempt = attempts[i];
    attempt.port = ports[i];
    const int fd = net::OpenTcpSocket();
    if (fd < 0)
      return SetError(fd);
    attempt.socket.Reset(fd);
    SetSocketOptions(fd);
    if (net::SetNonBlocking(fd, true) < 0)
      QZ_LOG(Log(), LOG_WARN, "OpenConnect ioctlsocket(FIONBIO, 1) failed %d", errno);
    // An address that does not parse fails every attempt, so the loop below ends after one pass
    // with SDK_E_TCP_CONNECT.
    if (!target || net::StartConnect(fd, *target, attempt.port) < 0)
      attempt.failed = true;
    // Starts are spaced by one slice, giving ports earlier in the list a head start; a stop
    // request drops the spacing.
    if (i + 1 < ports.size() && !stop_connect_)
      SleepMs(kSliceMs);
  }

  const auto start = clock_->Now();
  bool any_seen = false;
  int winner = -1;
  while (ElapsedMs(start) < timeout_s * 1000L && !stop_connect_) {
    std::vector<pollfd> entries;
    std::vector<size_t> owners;
    for (size_t i = 0; i < attempts.size(); ++i) {
      if (attempts[i].failed)
        continue;
      // A socket already writable is waiting for its handshake bytes: wait for those instead of
      // spinning on writability.
      const short events = attempts[i].writable_seen ? (POLLIN | POLLRDHUP) : POLLOUT;
      entries.push_back({attempts[i].socket.fd(), events, 0});
      owners.push_back(i);
    }
    const int ready = entries.empty() ? 0 : net::PollSockets(entries, kSliceMs);
    if (entries.empty())
      SleepMs(kSliceMs);
    if (ready < 0)
      break;
    for (size_t k = 0; ready > 0 && k < entries.size(); ++k) {
      if (entries[k].revents == 0)
        continue;
      ConnectAttempt& attempt = attempts[owners[k]];
      if (!attempt.writable_seen) {
        // Linux reports a refused connect as writable: only SO_ERROR tells.
        if (net::ConnectError(attempt.socket.fd()) != 0) {
          attempt.failed = true;
          continue;
        }
        attempt.writable_seen = true;
        any_seen = true;
      }
      // Called as soon as the socket is connected and again whenever it has input. A negative
      // result keeps the attempt in the running unless the peer has hung up.
      if (Handshake(attempt.socket.fd()) >= 0) {
        winner = static_cast<int>(owners[k]);
        break;
      }
      if (entries[k].revents & (POLLRDHUP | POLLHUP | POLLERR))
        attempt.failed = true;
    }
    if (winner >= 0)
      break;
    // Every port refused or hung up: nothing is left to wait for. A receiver that is starting
    // again is then tried again by the caller at its own pace, not after the whole time-out.
    if (std::all_of(attempts.begin(), attempts.end(),
                    [](const ConnectAttempt& a) { return a.failed; }))
      break;
    // While messages are pumped, a nested connect or request on this object is refused with
    // SDK_E_REENTRY.
    in_wait_ = true;
    net::PumpAllMessages();
    in_wait_ = false;
  }

  if (winner < 0) {
    // Separates a port that accepted the connection but never completed the handshake from ports
    // that could not be reached at all.
    if (any_seen)
      return SetError(SDK_E_HANDSHAKE_FAILED);
    return SetError(SDK_E_TCP_CONNECT, address, port_text);
  }
  ConnectAttempt& won = attempts[static_cast<size_t>(winner)];
  const int fd = won.socket.Release();
  // The connect phase needed a non-blocking socket; the threads use blocking calls limited by the
  // SO_RCVTIMEO and SO_SNDTIMEO values.
  if (net::SetNonBlocking(fd, false) < 0)
    QZ_LOG(Log(), LOG_CRIT, "OpenConnect ioctlsocket(FIONBIO, 0) failed %d", errno);
  m_Socket.Adopt(fd);
  QZ_LOG(Log(), LOG_INFO, "OpenConnect use port# %hu sock:%d", won.port, fd);
  return StartThreads(no_dispatcher);
}

// Moves the owners out under the lock but joins without it, because the ending threads may need
// `threads_lock_` themselves, for instance in StartCloseNotifier.
void ProtocolBase::JoinConnectionThreads() {
  std::unique_ptr<ThreadGroup> group;
  std::unique_ptr<boost::thread> dispatcher;
  {
    boost::lock_guard lock(threads_lock_);
    group = std::move(m_pThreadGroup);
    dispatcher = std::move(m_pDispatcherThread);
  }
  if (group)
    group->JoinAll();
  JoinAndDelete(dispatcher);
}

int ProtocolBase::StartThreads(bool no_dispatcher) {
  JoinConnectionThreads();
  // A wake-up meant for the threads just joined must not end the new network thread.
  network_wake_.Clear();
  loss_code_ = 0;
  // Must be set before either thread starts, as both loop only while it is true and would
  // otherwise exit at once.
  connected_ = true;
  try {
    auto group = std::make_unique<ThreadGroup>();
    boost::lock_guard lock(threads_lock_);
    m_pThreadGroup = std::move(group);
  } catch (const std::exception&) {
    // Each failure path closes the connection, which also clears `connected_` and so ends a
    // dispatcher that has already started.
    CloseConnect();
    return SetError(SDK_E_CREATE_OBJECT, "m_pThreadGroup");
  }
  dispatching_ = !no_dispatcher;
  if (!no_dispatcher) {
    {
      boost::lock_guard lock(queue_lock_);
      events_.clear();
    }
    try {
      auto thread = std::make_unique<boost::thread>([this] {
        velmora::platform::NameCurrentThread("vm-dispatch");
        DispatcherThread();
      });
      boost::lock_guard lock(threads_lock_);
      m_pDispatcherThread = std::move(thread);
    } catch (const std::exception&) {
      CloseConnect();
      return SetError(SDK_E_CREATE_OBJECT, "m_pDispatcherThread");
    }
  }
  // Started last, when the queue is empty and `dispatching_` is settled, since the network thread
  // relies on both.
  if (!StartInThreadGroup([this] {
        velmora::platform::NameCurrentThread("vm-net");
        NetworkThread();
      })) {
    CloseConnect();
    return SetError(SDK_E_CREATE_OBJECT, "m_pThreadGroup");
  }
  return SetError(0);
}

// False when the connection has been closed, which takes the group away, or when no thread can be
// created. The lock spans the test and the start, so the group cannot be moved out in between.
bool ProtocolBase::StartInThreadGroup(std::function<void()> body) {
  boost::lock_guard lock(threads_lock_);
  if (!m_pThreadGroup)
    return false;
  try {
    m_pThreadGroup->Start(std::move(body));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Ends the connection and waits for the threads of the group. The dispatcher is only told to stop:
// a handler running on it may be the caller and could not join itself, so JoinConnectionThreads or
// ShutdownThreads joins it later.
void ProtocolBase::CloseConnect() {
  QZ_LOG(Log(), LOG_DEBUG, "CloseConnect %d %d sock:%d", ConnectedFlag() ? 1 : 0,
         stop_connect_ ? 1 : 0, GetSocket());
  // Flags first, so a connect in progress on another thread gives up the lock within one slice.
  stop_connect_ = true;
  ClearConnected();
  std::lock_guard lock(connect_lock_);
  // Again under the lock: a connect that finished meanwhile has started threads of its own. A
  // reader blocked on the socket wakes up before its thread is joined.
  ClearConnected();
  m_Socket.Shutdown();
  std::unique_ptr<ThreadGroup> group;
  {
    boost::lock_guard threads(threads_lock_);
    group = std::move(m_pThreadGroup);
  }
  if (group)
    group->JoinAll();
  // Closed only after the join, so the descriptor number cannot be reused while the network thread
  // is still reading from it.
  m_Socket.Close();
}

bool ProtocolBase::IsInWait() {
  return in_wait_;
}

bool ProtocolBase::IsConnected() {
  // Tells whether a socket is held, not whether it still works: after a loss it stays true until
  // CloseConnect has run.
  return m_Socket.HasSocket();
}

int ProtocolBase::GetSocket() {
  return m_Socket.Handle();
}

// ---- the connection's own end ----------------------------------------------------------------

bool ProtocolBase::ClaimConnectionLoss(int code) {
  // When several threads notice the same loss, the exchange in ClearConnected lets one of them
  // through; that caller gets true and starts the notifier. A code of 0 or more ends the
  // connection without recording a reason.
  if (!connected_)
    return false;
  // The reason is in place before the flag clears, so a waiting request reports it.
  int expected = 0;
  if (code < 0)
    loss_code_.compare_exchange_strong(expected, code);
  if (!ClearConnected())
    return false;
  if (code < 0)
    SetError(code);
  StartCloseNotifier();
  return true;
}

// OnConnectClose needs its own thread because it calls CloseConnect, which joins the network
// thread; run there, it would wait for itself. An earlier notifier is joined first, so one at most
// is kept.
void ProtocolBase::StartCloseNotifier() {
  std::unique_ptr<boost::thread> previous;
  {
    boost::lock_guard lock(threads_lock_);
    previous = std::move(close_notifier_);
  }
  JoinAndDelete(previous);
  try {
    auto thread = std::make_unique<boost::thread>([this] {
      velmora::platform::NameCurrentThread("vm-close");
      OnConnectClose();
    });
    boost::lock_guard lock(threads_lock_);
    close_notifier_ = std::move(thread);
  } catch (const std::exception&) {
    QZ_LOG(Log(), LOG_CRIT, "OnConnectClose thread could not be started sock:%d", GetSocket());
  }
}

bool ProtocolBase::ClearConnected() {
  // The exchange returns true to exactly one caller per connection, which decides who reports the
  // end. The flag changes before the wake-ups, so every woken thread sees it.
  const bool was_connected = connected_.exchange(false);
  network_wake_.Signal();
  // Each sleeper looks at the flag under its own lock, so none misses the wake-up.
  { boost::lock_guard lock(queue_lock_); }
  queue_condition_.notify_all();
  { boost::lock_guard lock(answer_wait_lock_); }
  answer_condition_.notify_all();
  { boost::lock_guard lock(connection_wait_lock_); }
  connection_condition_.notify_all();
  return was_connected;
}

void ProtocolBase::WakeNetworkThread() {
  network_wake_.Signal();
}

bool ProtocolBase::WaitWhileConnected(std::chrono::milliseconds period) {
  std::unique_lock lock(connection_wait_lock_);
  // True when the whole period passed with the connection up, false as soon as it ends, which
  // suits periodic work such as `while (WaitWhileConnected(period))`.
  return !connection_condition_.wait_for(lock, period, [this] { return !connected_; });
}

void ProtocolBase::FailConnection(int code) {
  // A connection closed by its owner is no loss: its record keeps the owner's status.
  if (!connected_)
    return;
  int expected = 0;
  // The first reason wins in `loss_code_`. `connected_` is left set: NetworkThread clears it on
  // its way out and starts the notifier.
  loss_code_.compare_exchange_strong(expected, code);
  SetError(code);
}

// ---- hooks ------------------------------------------------------------------------------------

void ProtocolBase::OnConnectClose() {
  QZ_LOG(Log(), LOG_DEBUG, "OnConnectClose sock:%d", GetSocket());
  CloseConnect();
}

void ProtocolBase::HandleRetVal(uint8_t, int) {}

// Runs on the network thread with the receive lock held and the custom prefix already consumed. An
// override has to read the rest of the frame and return 0 or -1 only when the connection is to be
// dropped.
int ProtocolBase::OnCustCommand() {
  return 1;
}

void ProtocolBase::OnPeerAlive() {}

// An override gets a non-blocking socket and may be called several times, so it must return a
// negative value while bytes are missing. This default accepts any connected port.
int ProtocolBase::Handshake(int) {
  return 0;
}

bool ProtocolBase::IsPeerAlive() {
  return true;
}

// ---- sending ----------------------------------------------------------------------------------

int ProtocolBase::RequestCommand(uint8_t request, uint8_t answer_code, const std::string& name,
                                 const Bytes& payload, bool pump_all, int timeout_s,
                                 Bytes* answer) {
  QZ_LOG(Log(), LOG_INFO,
         "==> RequestCommand Req:0x%02X Ans:0x%02X %s size:%d peek:%d timeout:%d pend:%d sock:%d",
         request, answer_code, name.c_str(), static_cast<int>(payload.size()), pump_all ? 1 : 0,
         timeout_s, in_wait_ ? 1 : 0, GetSocket());
  if (answer)
    answer->clear();
  {
    // One lock covers marking the answer as pending and sending, so frames from other threads
    // cannot mix in and a second request cannot slip between the two steps.
    std::lock_guard lock(send_lock_);
    if (in_wait_)
      return SetError(SDK_E_REENTRY, "ProtocolBase::RequestCommand");
    send_buffer_.resize(cmd_prefix_.size());
    send_buffer_.push_back(request);
    send_buffer_.insert(send_buffer_.end(), payload.begin(), payload.end());
    answer_.clear();
    // Set before sending, because the answer may arrive before SendAll returns. Zero means nothing
    // is pending, so an `answer_code` of 0 counts as answered at once.
    pending_answer_ = answer_code;
    if (m_Socket.SendAll(send_buffer_.data(), send_buffer_.size()) < 0) {
      const int error = LastSocketError();
      pending_answer_ = 0;
      return SetError(error);
    }
  }
  // A network thread paused on a full queue reads on now, so the answer can arrive.
  { boost::lock_guard lock(queue_lock_); }
  queue_condition_.notify_all();

  const auto start = clock_->Now();
  auto arrived = [this] {
    std::lock_guard lock(send_lock_);
    return pending_answer_ == 0;
  };
  while (ElapsedMs(start) < timeout_s * 1000L) {
    if (!connected_) {
      {
        std::lock_guard lock(send_lock_);
        pending_answer_ = 0;
      }
      // A recorded loss is reported as such; without one the owner closed the connection and the
      // request ends as cancelled.
      const int loss = loss_code_;
      if (loss < 0)
        return SetError(loss);
      return SetError(SDK_E_COMMAND_TIMEOUT, "Cancel", "?");
    }
    // `send_lock_` is free during the wait, so acknowledgements can still go out, while `in_wait_`
    // refuses a nested request from the pumped messages.
    in_wait_ = true;
    if (pump_all)
      velmora::platform::PumpAllMessages();
    else
      velmora::platform::PumpTimerPaintMessages();
    in_wait_ = false;
    if (arrived())
      break;
    std::unique_lock wait_lock(answer_wait_lock_);
    // The wait lasts one slice at most, so messages keep being pumped even when no answer comes.
    answer_condition_.wait_for(wait_lock, std::chrono::milliseconds(kSliceMs),
                               [&] { return arrived() || !connected_; });
  }

  std::lock_guard lock(send_lock_);
  // Clearing the mark withdraws the request, so a late answer no longer matches. With a time-out
  // of 0 the loop above is skipped and sending alone counts as success.
  if (pending_answer_ != 0) {
    pending_answer_ = 0;
    if (timeout_s != 0)
      return SetError(SDK_E_COMMAND_TIMEOUT, name, std::to_string(timeout_s));
    QZ_LOG(Log(), LOG_NOTICE,
           "%s command will not wait for response due to timeout is set to 0 second.",
           name.c_str());
    return SetError(0);
  }
  if (answer)
    *answer = std::move(answer_);
  answer_.clear();
  return SetError(0);
}

int ProtocolBase::AckCommand(uint8_t code, const std::string& name, const Bytes& payload) {
  std::lock_guard lock(send_lock_);
  QZ_LOG(Log(), LOG_INFO, "==> AckCommand Ack:0x%02X %s size:%d sock:%d", code, name.c_str(),
         static_cast<int>(payload.size()), GetSocket());
  // Builds a frame of its own and leaves `send_buffer_` and the pending answer alone, so it can be
  // used while a request is waiting. The result is that of SendAll and is not passed through
  // SetError.
  Bytes frame = cmd_prefix_;
  frame.push_back(code);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return m_Socket.SendAll(frame.data(), frame.size());
}

// Adds the prefix but no code byte, so `data` must begin with the code when the peer expects one.
int ProtocolBase::SendCommandData(const uint8_t* data, size_t length, int flags, bool log) {
  std::lock_guard lock(send_lock_);
  if (log)
    QZ_LOG(Log(), LOG_INFO, "==> SendCommandData len:%d sock:%d", static_cast<int>(length),
           GetSocket());
  Bytes frame = cmd_prefix_;
  frame.insert(frame.end(), data, data + length);
  return m_Socket.SendAll(frame.data(), frame.size(), flags);
}

// ---- receiving --------------------------------------------------------------------------------

void ProtocolBase::NetworkThread() {
  QZ_LOG(Log(), LOG_DEBUG, "NetworkThread begin sock:%d", GetSocket());
  while (connected_) {
    if (!IsPeerAlive()) {
      QZ_LOG(Log(), LOG_NOTICE, "Peer is treated as dead. Kick it out. sock:%d", GetSocket());
      break;
    }
    // False here means the connection ended during the pause, not that reading failed.
    if (!WaitForQueueSpace())
      break;
    const int ready = WaitForData();
    if (ready < 0) {
      FailConnection(ready);
      break;
    }
    if (ready == 0)
      continue;
    if (!ReadFrame())
      break;
  }
  // The connection ended by itself (not through CloseConnect): the owner hears of it once, on a
  // thread of its own.
  if (m_Socket.HasSocket() && ClearConnected())
    StartCloseNotifier();
  QZ_LOG(Log(), LOG_DEBUG, "NetworkThread end sock:%d", GetSocket());
}

// Positive when the socket has something to read, 0 when the caller should check its flags again,
// negative on error. With a valid wake-up descriptor the wait has no limit, so ending the
// connection must signal it, as ClearConnected does.
int ProtocolBase::WaitForData() {
  // Without a wake-up descriptor the connection's end is only seen by looking at the flags.
  const int timeout_ms = network_wake_.valid() ? -1 : kSliceMs;
  const int ready = network_wake_.WaitReadable(m_Socket.Handle(), timeout_ms);
  if (ready != net::WakeEvent::kWoken)
    return ready;
  network_wake_.Clear();
  return 0;
}

bool ProtocolBase::ReadFrame() {
  // Held for the whole frame, so SetCmdPrefix cannot change the prefix between matching it and
  // reading the payload.
  std::lock_guard lock(m_Socket.ReceiveLock());
  bool custom = false;
  if (!cmd_prefix_.empty()) {
    bool retry_later = false;
    if (!FindPrefix(&custom, &retry_later))
      return false;
    if (retry_later)
      return true;
  }
  // Reached once a prefix matched, or on readable data when no prefix is set, so unrecognised
  // bytes do not count as a sign of life.
  OnPeerAlive();
  if (custom) {
    const int result = OnCustCommand();
    if (result == 0 || result == -1) {
      FailConnection(LastSocketError());
      return false;
    }
    return true;
  }
  return ReadCodeAndPayload();
}

// Peeks one prefix length and consumes it only on a match; otherwise it drops a single byte and
// tries again. For prefix A B C and input X A B C, the first peek X A B fails, X is discarded, and
// the second peek matches. Dropping a full length would skip over the real prefix.
bool ProtocolBase::FindPrefix(bool* custom, bool* retry_later) {
  const size_t length = cmd_prefix_.size();
  Bytes peek(length);
  for (;;) {
    const long got = m_Socket.Recv(peek.data(), length, SocketHolder::kPeek, true);
    if (got <= 0) {
      FailConnection(LastSocketError());
      return false;
    }
    if (static_cast<size_t>(got) < length) {
      QZ_LOG(Log(), LOG_DEBUG, "NetworkThread no enough data to match prefix %d sock:%d",
             static_cast<int>(got), GetSocket());
      // The unread bytes keep the socket readable, so without this pause the network loop would
      // spin until the rest arrives.
      SleepMs(kSliceMs);
      *retry_later = true;
      return true;
    }
    const bool is_command = peek == cmd_prefix_;
    const bool is_custom = !is_command && !cust_prefix_.empty() && peek == cust_prefix_;
    if (is_command || is_custom) {
      if (m_Socket.RecvAll(peek.data(), length) != static_cast<long>(length)) {
        FailConnection(LastSocketError());
        return false;
      }
      *custom = is_custom;
      return true;
    }
    QZ_LOG(Log(), LOG_NOTICE, "NetworkThread unknown prefix data 0x%02X sock:%d", peek[0],
           GetSocket());
    uint8_t junk;
    if (m_Socket.RecvAll(&junk, 1) != 1) {
      FailConnection(LastSocketError());
      return false;
    }
  }
}

bool ProtocolBase::ReadCodeAndPayload() {
  uint8_t code = 0;
  if (m_Socket.RecvAll(&code, 1) != 1) {
    FailConnection(LastSocketError());
    return false;
  }
  bool is_answer;
  {
    std::lock_guard lock(send_lock_);
    // Matching is by code alone: while a request waits, the first frame with its answer code is
    // taken as the answer, even if that code also has a handler.
    is_answer = pending_answer_ != 0 && pending_answer_ == code;
  }
  Bytes payload;
  if (is_answer) {
    QZ_LOG(Log(), LOG_INFO, "<== NetworkThread got response 0x%02X sock:%d", code, GetSocket());
    // Read without `send_lock_`, so a slow payload does not block senders. The reader must consume
    // exactly the payload, or the next frame starts at the wrong byte.
    const int read = readers_[code](payload);
    if (read == 0 || read == -1) {
      FailConnection(LastSocketError());
      return false;
    }
    {
      std::lock_guard lock(send_lock_);
      // The waiter may have timed out meanwhile: then the answer is dropped.
      if (pending_answer_ == code) {
        answer_ = std::move(payload);
        pending_answer_ = 0;
      }
    }
    // Taken after `send_lock_` is released, since the waiter holds this lock while its `arrived`
    // test takes the other. Passing through it ensures the waiter is either already sleeping or
    // will see the answer.
    boost::lock_guard wait_lock(answer_wait_lock_);
    answer_condition_.notify_all();
    return true;
  }
  const int read = readers_[code](payload);
  if (read == 0 || read == -1) {
    FailConnection(LastSocketError());
    return false;
  }
  if (!has_handler_[code]) {
    // A late answer or an unknown code: its payload (as far as a reader knows it) is skipped.
    QZ_LOG(Log(), LOG_NOTICE, "<== NetworkThread got exceptional event 0x%02X sock:%d", code,
           GetSocket());
    return true;
  }
  QZ_LOG(Log(), LOG_INFO, "<== NetworkThread got event 0x%02X, len=%d sock:%d", code,
         static_cast<int>(payload.size()), GetSocket());
  {
    boost::lock_guard lock(queue_lock_);
    // With a dispatcher WaitForQueueSpace keeps the queue below this; without one nothing
    // drains it.
    if (events_.size() >= (dispatching_ ? 2 * kMaxQueuedEvents : kMaxQueuedEvents)) {
      QZ_LOG(Log(), LOG_ERROR, "NetworkThread event queue full sock:%d", GetSocket());
      // Dropping one event silently would leave a gap, so a full queue ends the connection
      // instead.
      FailConnection(-ENOBUFS);
      return false;
    }
    events_.push_back({code, std::move(payload)});
  }
  queue_condition_.notify_all();
  return true;
}

// Delivers events one at a time in arrival order. The queue lock is released while a handler runs,
// so the network thread can go on adding events.
void ProtocolBase::DispatcherThread() {
  QZ_LOG(Log(), LOG_DEBUG, "DispatcherThread begin sock:%d", GetSocket());
  std::unique_lock lock(queue_lock_);
  while (connected_) {
    if (events_.empty()) {
      queue_condition_.wait(lock, [this] { return !events_.empty() || !connected_; });
      continue;
    }
    Event event = std::move(events_.front());
    events_.pop_front();
    // The size before the removal was at least the limit, so the network thread may be paused;
    // below that nobody waits for space and the wake-up is saved.
    if (events_.size() + 1 >= kMaxQueuedEvents)
      queue_condition_.notify_all();  // the network thread may wait for this place
    lock.unlock();
    // The connection may have ended since the event was taken; it is then dropped, like those
    // still queued, which are cleared below.
    if (!connected_) {
      lock.lock();
      break;
    }
    const int result = handlers_[event.code](event.payload);
    HandleRetVal(event.code, result);
    lock.lock();
  }
  events_.clear();
  QZ_LOG(Log(), LOG_DEBUG, "DispatcherThread end sock:%d", GetSocket());
}

size_t ProtocolBase::QueueLimit() const {
  // The limit doubles while an answer is awaited. A handler that calls RequestCommand stops the
  // dispatcher from draining the queue, and the answer may lie behind more events; if the limit
  // were 100, reading would go on up to 200 to reach it.
  return pending_answer_ != 0 ? 2 * kMaxQueuedEvents : kMaxQueuedEvents;
}

size_t ProtocolBase::QueuedEventCount() {
  boost::lock_guard lock(queue_lock_);
  return events_.size();
}

bool ProtocolBase::WaitForQueueSpace() {
  // Without a dispatcher nothing here drains the queue, so pausing could last forever; the size
  // check in ReadCodeAndPayload applies instead.
  if (!dispatching_)
    return true;
  std::unique_lock lock(queue_lock_);
  if (events_.size() < QueueLimit())
    return true;
  QZ_LOG(Log(), LOG_NOTICE, "NetworkThread event queue full, reading paused sock:%d", GetSocket());
  // While reading is paused, data collects in the socket and TCP flow control slows the peer. The
  // wait ends when an event is removed, when a request raises the limit, or when the connection
  // ends.
  queue_condition_.wait(lock, [this] { return events_.size() < QueueLimit() || !connected_; });
  QZ_LOG(Log(), LOG_NOTICE, "NetworkThread reading resumed sock:%d", GetSocket());
  return connected_;
}
