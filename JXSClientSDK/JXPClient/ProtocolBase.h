// The framed connection under both TCP connections of the sender. Every message is a frame: a
// fixed prefix, one code byte and a payload whose length the code fixes. Requests are sent and
// their answer awaited on the caller's thread (which keeps pumping its messages); a network
// thread reads every incoming frame, hands answers to the waiting request and queues everything
// else for a dispatcher thread that runs the code's handler.
//
// A derived class gives the connection its vocabulary: a reader and a handler per code, the
// prefixes, a per-socket handshake and the reaction to a lost connection.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "JXSClientSDK/JXPClient/SocketHolder.h"
#include "JXSClientSDK/JXPClient/ThreadGroup.h"
#include "platform/core/clock.h"
#include "platform/net/wake_event.h"

using Bytes = std::vector<uint8_t>;

class ProtocolBase : public QZErrorHandler {
 public:
  // Reads the payload of one code from the socket into `payload`. Returns the number of bytes
  // read, or 0 / -1 when the connection failed (a short read counts as a failure).
  using Reader = std::function<int(Bytes& payload)>;
  // Handles one queued event on the dispatcher thread; the result goes to HandleRetVal.
  using Handler = std::function<int(const Bytes& payload)>;

  // Waits that must watch a clock or pump messages (connecting, awaiting an answer) are cut into
  // slices of this length. The connection's own threads sleep until something happens: data,
  // an event to dispatch, or the end of the connection.
  static constexpr int kSliceMs = 30;
  // The dispatcher's queue holds this many events; while it is full the network thread stops
  // reading, so TCP slows the peer and the connection lives while memory stays bounded. A request
  // waiting for its answer must not wait for the dispatcher (whose handler may be the one
  // waiting, or may wait for the requester's lock): meanwhile reading goes on into a reserve of as
  // many events again, beyond which the request times out as it would with a silent peer. Without
  // a dispatcher nothing drains the queue: a full one ends the connection.
  static constexpr size_t kMaxQueuedEvents = 1024;

  ProtocolBase();
  ~ProtocolBase() override;

  virtual void SetCmdPrefix(const uint8_t* prefix, size_t length);
  virtual void SetCustCmdPrefix(const uint8_t* prefix);
  virtual void SetSndRcvTimeout(int seconds);
  // Connects to the first port of the list whose handshake succeeds (every port is tried, 30 ms
  // apart) and starts the connection's threads.
  virtual int OpenConnect(const std::string& address, const std::vector<uint16_t>& ports,
                          bool no_dispatcher, int timeout_s);
  // Drops the current socket, joins its threads and connects again with the remembered arguments.
  virtual int ReConnect();
  // Takes over an already connected socket.
  virtual int InitSocket(int fd, bool no_dispatcher);
  // Sends one request and waits for its answer code. 0 when the answer arrived (its payload is
  // then in *answer) or when timeout_s is 0: such a request is sent and not awaited, and *answer
  // is left empty. Negative codes: SDK_E_REENTRY, SDK_E_COMMAND_TIMEOUT, the connection-loss
  // code, or a negated errno when the frame could not be sent.
  virtual int RequestCommand(uint8_t request, uint8_t answer_code, const std::string& name,
                             const Bytes& payload, bool pump_all, int timeout_s,
                             Bytes* answer = nullptr);
  // Sends prefix + code + payload without waiting: bytes sent, or -1.
  virtual int AckCommand(uint8_t code, const std::string& name, const Bytes& payload);
  // Sends prefix + data (whose first byte is the code) without waiting: bytes sent, or -1.
  virtual int SendCommandData(const uint8_t* data, size_t length, int flags, bool log);
  virtual void CloseConnect();
  virtual bool IsInWait();
  virtual bool IsConnected();
  virtual int GetSocket();

  // The clock that measures every time-out of the connection (slices stay real time). Set it
  // before connecting.
  void SetClock(velmora::platform::Clock* clock);
  velmora::platform::Clock& GetClock() { return *clock_; }

 protected:
  virtual void OnConnectClose();
  virtual void HandleRetVal(uint8_t code, int result);
  // Reads a frame that began with the custom prefix. 0 or -1: the connection failed.
  virtual int OnCustCommand();
  virtual void OnPeerAlive();
  // Called while connecting, each time a socket not yet accepted is ready; >= 0 accepts it.
  virtual int Handshake(int fd);
  // Asked by the network thread each time it wakes (data arrived, or WakeNetworkThread).
  virtual bool IsPeerAlive();
  virtual void NetworkThread();

  int OnUnknownCommand(const Bytes& payload);
  int SkipPayload(Bytes& payload);

  void SetReader(uint8_t code, Reader reader);
  void SetHandler(uint8_t code, Handler handler);
  // Reads exactly `length` more bytes onto the end of `payload`: length, or -1 when the
  // connection closed or failed (a short read is a failure too; errno 0 means closed).
  int ReadAppend(Bytes& payload, size_t length);

  // Ends the connection on behalf of one of its own threads (network or keep-alive). Only the
  // first caller per connection wins: it stores `code` as the reason, clears the connected flag
  // and starts OnConnectClose on a close-notifier thread. Returns whether this call won.
  bool ClaimConnectionLoss(int code);
  // Makes the network thread ask IsPeerAlive again now; a derived class whose verdict may have
  // changed calls it (the thread otherwise sleeps until data arrives or the connection ends).
  void WakeNetworkThread();
  // Sleeps for `period` of real time or until the connection ends, whichever comes first. True
  // when still connected.
  bool WaitWhileConnected(std::chrono::milliseconds period);
  // Starts a thread in the connection's thread group; false when the connection is gone.
  bool StartInThreadGroup(std::function<void()> body);
  // Closes the connection and joins every thread, once; derived destructors call it first so
  // no thread runs one of their overrides while they are being destroyed.
  void ShutdownThreads();

  bool ConnectedFlag() const { return connected_.load(std::memory_order_acquire); }
  size_t QueuedEventCount();
  void SetInWait(bool on) { in_wait_.store(on, std::memory_order_release); }
  // The negated errno of the last failed socket call on this thread, or SDK_E_CONNECTION_CLOSED.
  static int LastSocketError();

  SocketHolder m_Socket;

 private:
  struct Event {
    uint8_t code;
    Bytes payload;
  };

  int ConnectPorts(const std::string& address, const std::vector<uint16_t>& ports,
                   bool no_dispatcher, int timeout_s);
  int StartThreads(bool no_dispatcher);
  void SetSocketOptions(int fd);
  void DispatcherThread();
  void JoinConnectionThreads();
  void StartCloseNotifier();
  // Reads one frame after the network thread saw data; false when the connection failed.
  bool ReadFrame();
  bool FindPrefix(bool* custom, bool* retry_later);
  bool ReadCodeAndPayload();
  void FailConnection(int code);
  // The queue length up to which the network thread reads on (see kMaxQueuedEvents).
  size_t QueueLimit() const;
  // Before each frame: waits, not reading, while the queue is full. False when the connection
  // ended meanwhile.
  bool WaitForQueueSpace();
  // Clears the connected flag and wakes every thread sleeping on the connection; the flag's
  // previous value.
  bool ClearConnected();
  // Waits for the socket to become readable: 1, 0 when woken or after a slice (the caller looks
  // at its flags again), or a negated errno.
  int WaitForData();
  long ElapsedMs(velmora::platform::Clock::TimePoint start) const;

  std::array<Handler, 256> handlers_;
  std::array<bool, 256> has_handler_{};
  std::array<Reader, 256> readers_;

  boost::mutex queue_lock_;
  std::condition_variable_any queue_condition_;
  boost::recursive_mutex send_lock_;
  boost::recursive_mutex connect_lock_;
  boost::mutex answer_wait_lock_;
  std::condition_variable_any answer_condition_;
  // Wakes the network thread's poll; cleared when a connection's threads start.
  velmora::platform::WakeEvent network_wake_;
  // For threads that sleep while connected (the keep-alive's passes).
  boost::mutex connection_wait_lock_;
  std::condition_variable_any connection_condition_;

  // Guards the thread pointers below; never held while joining.
  boost::mutex threads_lock_;
  std::unique_ptr<ThreadGroup> m_pThreadGroup;
  std::unique_ptr<boost::thread> m_pDispatcherThread;
  std::unique_ptr<boost::thread> close_notifier_;

  std::atomic<bool> connected_{false};
  std::atomic<bool> stop_connect_{false};
  std::atomic<bool> in_wait_{false};
  std::atomic<bool> shut_down_{false};
  // Why the connection ended, stored by the thread that noticed; kept apart from the record so a
  // stale code of an earlier operation is never taken for it. 0 while connected.
  std::atomic<int> loss_code_{0};

  std::deque<Event> events_;
  // Changed under send_lock_; read without it to size the event queue.
  std::atomic<uint8_t> pending_answer_{0};
  // A dispatcher thread drains the queue of the current connection.
  std::atomic<bool> dispatching_{false};
  Bytes answer_;

  Bytes cmd_prefix_;
  Bytes cust_prefix_;
  Bytes send_buffer_;
  std::atomic<int> snd_rcv_timeout_s_{30};

  std::string address_;
  std::vector<uint16_t> ports_;
  bool no_dispatcher_ = false;
  int timeout_s_ = 0;

  velmora::platform::Clock* clock_ = &velmora::platform::RealClock::Instance();
};
