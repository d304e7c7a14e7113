/*
 * Runs a framed request, answer and event protocol over loopback sockets against a scripted peer.
 * A typical test connects TestProtocol to FakePeer, lets a script thread play the peer while the
 * test thread blocks in a request, then checks return codes, error details, log lines and recorded
 * events. Events and connection losses reach the subclass on other threads, so its records share
 * one mutex and are polled until they settle. Connect failures are tested at the end without the
 * fixture, because those clients need port lists of their own.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <boost/thread/thread.hpp>

#include "JXSClientSDK/JXPClient/ProtocolBase.h"
#include "platform/core/message_pump.h"
#include "tests/jxpclient/fake_peer.h"

namespace {

using namespace std::chrono_literals;
using velmora::platform::ManualClock;
using velmora::testing::ByteString;
using velmora::testing::CaptureLogger;
using velmora::testing::Concat;
using velmora::testing::FakePeer;
using velmora::testing::ThreadSleepCount;
using velmora::testing::ToBytes;

// The two trailing zeros belong to the prefix, so its size is passed along with the pointer; a
// string length would stop at six bytes.
const ByteString kPrefix = {'t', 's', 't', 'c', 'm', 'd', 0, 0};
constexpr uint8_t kRequest = 0x40;
constexpr uint8_t kAnswer = 0x41;  // 12-byte answer
constexpr uint8_t kEvent = 0x50;   // 2-byte event
// No reader is registered for this code, so a frame carrying it has no payload to skip.
constexpr uint8_t kBareCode = 0x60;

// No length field is written: the receiver must know the payload size from the code. A request
// with {1, 2, 3} takes 8 + 1 + 3 = 12 bytes, the number passed to peer.Receive; an answer takes 21
// and an event 11.
ByteString Frame(uint8_t code, const ByteString& payload) {
  return Concat({kPrefix, {code}, payload});
}

// Polls on the real clock, so the limit also holds while the client runs on a ManualClock. The
// predicate is tried before the limit is looked at, so a condition that already holds succeeds
// even with a limit of zero.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A connection with one request/answer pair and one event, and a handshake that can be made to
// wait for a byte from the peer.
class TestProtocol : public ProtocolBase {
 public:
  explicit TestProtocol(bool handshake_needs_byte = false)
      : handshake_needs_byte_(handshake_needs_byte) {
    SetLogger(&log);
    SetCmdPrefix(kPrefix.data(), kPrefix.size());
    // Readers take a fixed number of bytes. These sizes must match what the peer sends, because a
    // byte left over would be searched as the start of the next frame.
    SetReader(kAnswer, [this](Bytes& payload) { return ReadAppend(payload, 12); });
    SetReader(kEvent, [this](Bytes& payload) { return ReadAppend(payload, 2); });
    // The returned value comes back through HandleRetVal, so an event {7, 1} leaves the pair
    // {kEvent, 7} in results.
    SetHandler(kEvent, [this](const Bytes& payload) {
      // This loop has no other way out: a test that sets hold_events must clear it again before
      // the dispatcher can finish.
      while (hold_events)
        std::this_thread::sleep_for(5ms);
      std::lock_guard lock(mutex);
      events.push_back(payload);
      event_threads.push_back(boost::this_thread::get_id());
      return static_cast<int>(payload[0]);
    });
  }
  ~TestProtocol() override {
    // The threads must end here, while the mutex, the vectors and the overrides they use still
    // exist. By the time the base destructor runs, the members of this class are gone, and log
    // with them, which is why the logger is detached next.
    ShutdownThreads();
    SetLogger(nullptr);
  }

  using ProtocolBase::ClaimConnectionLoss;
  using ProtocolBase::QueuedEventCount;

  bool IsPeerAlive() override { return peer_alive; }
  void DeclarePeerDead() {
    // The flag is stored before the wake-up, so the woken thread finds the new verdict when it
    // asks IsPeerAlive.
    peer_alive = false;
    WakeNetworkThread();
  }
  std::atomic<bool> peer_alive{true};
  // While set, the event handler holds the dispatcher.
  std::atomic<bool> hold_events{false};

  void OnConnectClose() override {
    {
      // The lock covers the record alone and is released before the base class runs, so none of
      // its work happens under the test's mutex, which cannot be locked twice by one thread.
      std::lock_guard lock(mutex);
      close_threads.push_back(boost::this_thread::get_id());
    }
    ProtocolBase::OnConnectClose();
  }
  void HandleRetVal(uint8_t code, int result) override {
    std::lock_guard lock(mutex);
    results.emplace_back(code, result);
  }
  // Reads without blocking: no byte yet, a closed socket or a byte other than 'K' all give -1.
  // Without the constructor flag it succeeds and leaves the socket untouched.
  int Handshake(int fd) override {
    if (!handshake_needs_byte_)
      return 0;
    uint8_t byte = 0;
    return velmora::platform::RecvBytes(fd, &byte, 1, MSG_DONTWAIT) == 1 && byte == 'K' ? 0 : -1;
  }

  // "Probe" is the name that time-outs are expected to put into the error detail, with timeout_s
  // as the extra text. A timeout of 0 sends and does not wait.
  int Request(int timeout_s, Bytes* answer = nullptr, bool pump_all = true) {
    return RequestCommand(kRequest, kAnswer, "Probe", {1, 2, 3}, pump_all, timeout_s, answer);
  }
  size_t EventCount() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  size_t CloseCount() {
    std::lock_guard lock(mutex);
    return close_threads.size();
  }

  CaptureLogger log;
  // Guards the four vectors below. The two flags above are atomics and are read without it.
  std::mutex mutex;
  std::vector<Bytes> events;
  std::vector<boost::thread::id> event_threads;
  std::vector<boost::thread::id> close_threads;
  std::vector<std::pair<uint8_t, int>> results;

 private:
  bool handshake_needs_byte_;
};

class ProtocolBaseTest : public ::testing::Test {
 protected:
  void Connect() {
    ASSERT_EQ(client.OpenConnect("127.0.0.1", {peer.port()}, false, 5), 0);
    // Accepting after OpenConnect has returned works because the system completes a TCP connection
    // to a listening socket before accept is called.
    ASSERT_TRUE(peer.Accept());
  }
  // Members are destroyed in reverse order, so the client and its threads go first, while the
  // clock and the peer they may still use are alive.
  ManualClock clock;
  FakePeer peer;
  TestProtocol client;
};

TEST_F(ProtocolBaseTest, RequestGoesOutExactlyAndTakesAnAnswerSentInPieces) {
  Connect();
  std::thread script([&] {
    ByteString request;
    ASSERT_TRUE(peer.Receive(12, &request));
    EXPECT_EQ(request, Frame(kRequest, {1, 2, 3}));
    const ByteString answer = Frame(kAnswer, ToBytes("abcdefghijkl"));
    // Split inside the prefix, after the code and inside the payload.
    for (auto [from, to] : {std::pair{0, 3}, {3, 9}, {9, 15}, {15, 21}}) {
      peer.Send(ByteString(answer.begin() + from, answer.begin() + to));
      // The pause keeps TCP from handing the pieces over as one read. They are bytes 0-2, 3-8,
      // 9-14 and 15-20 of the 21-byte frame.
      std::this_thread::sleep_for(15ms);
    }
  });
  Bytes answer;
  EXPECT_EQ(client.Request(5, &answer), 0);
  script.join();
  EXPECT_EQ(answer, ToBytes("abcdefghijkl"));
}

TEST_F(ProtocolBaseTest, JunkUnknownCodesAndLateAnswersAreSkippedWithoutLosingTheNextEvent) {
  Connect();
  // The late answer's 12 payload bytes hold a whole event frame: read with the answer's reader
  // they are skipped, searched byte by byte they would raise a phantom event.
  const ByteString hidden_event = Frame(kEvent, {9, 9});
  // The hidden frame has 8 + 1 + 2 = 11 bytes, so one zero fills it up to the 12 the answer's
  // reader takes.
  ByteString late_payload = hidden_event;
  late_payload.resize(12, 0);
  // No request is pending, so the answer counts as late. The real event comes last: it is found
  // only if everything before it was skipped to the exact byte.
  peer.Send(Concat(
      {ToBytes("xyz"), Frame(kBareCode, {}), Frame(kAnswer, late_payload), Frame(kEvent, {7, 1})}));
  ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == 1; }));
  // Gives a phantom event time to show up before the count is checked again.
  std::this_thread::sleep_for(100ms);
  std::lock_guard lock(client.mutex);
  ASSERT_EQ(client.events.size(), 1u);
  EXPECT_EQ(client.events[0], (Bytes{7, 1}));
  EXPECT_NE(client.event_threads[0], boost::this_thread::get_id());
  EXPECT_EQ(client.log.Count("NetworkThread unknown prefix data 0x78"), 1);
  EXPECT_EQ(client.log.Count("NetworkThread unknown prefix data 0x79"), 1);
  EXPECT_EQ(client.log.Count("NetworkThread unknown prefix data 0x7A"), 1);
  EXPECT_EQ(client.log.Count("got exceptional event 0x60"), 1);
  EXPECT_EQ(client.log.Count("got exceptional event 0x41"), 1);
  ASSERT_EQ(client.results.size(), 1u);
  EXPECT_EQ(client.results[0], (std::pair<uint8_t, int>{kEvent, 7}));
}

TEST_F(ProtocolBaseTest, TimeOutNamesTheCommandAndItsSeconds) {
  // The clock is set before the connection is opened, so the client's threads do not start on
  // another one.
  client.SetClock(&clock);
  Connect();
  {
    velmora::testing::ClockPusher push(clock, 1000ms, [&] {
      ByteString request;
      EXPECT_TRUE(peer.Receive(12, &request));
    });
    EXPECT_EQ(client.Request(2), SDK_E_COMMAND_TIMEOUT);
  }
  EXPECT_EQ(client.GetErrorDetail(), "Probe");
  EXPECT_EQ(client.GetErrorExtra(), "2");
}

TEST_F(ProtocolBaseTest, ALostConnectionIsNotReportedWithAStaleCodeOfTheRecord) {
  client.SetClock(&clock);
  Connect();
  {
    velmora::testing::ClockPusher push(clock, 1000ms, [&] {
      ByteString request;
      EXPECT_TRUE(peer.Receive(12, &request));
    });
    EXPECT_EQ(client.Request(2), SDK_E_COMMAND_TIMEOUT);
  }
  ASSERT_EQ(client.GetErrorDetail(), "Probe");
  // The connection now ends without a socket error: the waiter must not hand back the old
  // time-out as if it were the reason.
  std::thread script([&] {
    ByteString request;
    EXPECT_TRUE(peer.Receive(12, &request));
    client.DeclarePeerDead();
  });
  // The code is the same as for the time-out above, so only the detail and the extra text tell the
  // cases apart: a stale record would still read "Probe" and "2".
  EXPECT_EQ(client.Request(5), SDK_E_COMMAND_TIMEOUT);
  script.join();
  EXPECT_EQ(client.GetErrorDetail(), "Cancel");
  EXPECT_EQ(client.GetErrorExtra(), "?");
}

TEST_F(ProtocolBaseTest, AnAnswerCutShortFailsTheConnectionInsteadOfReturningPart) {
  client.SetClock(&clock);
  Connect();
  Bytes answer;
  int result = 0;
  {
    velmora::testing::ClockPusher push(clock, 1000ms, [&] {
      ByteString request;
      EXPECT_TRUE(peer.Receive(12, &request));
      peer.Send(Frame(kAnswer, ToBytes("abcde")));  // 5 of 12 payload bytes, then silence
    });
    result = client.Request(30, &answer);
  }
  // The failure comes from reading the payload, as a negative errno, and not from the 30 s the
  // request was given. The five bytes that did arrive must not show up in answer.
  EXPECT_EQ(result, -ETIMEDOUT);
  EXPECT_TRUE(answer.empty());
  EXPECT_TRUE(WaitUntil([&] { return client.CloseCount() == 1; }));
}

// Each event carries its index, low byte first, so loss, repetition or reordering shows in the
// payload: event 258 is 0x0102 and is sent as {2, 1}. Two bytes tell 65536 events apart.
ByteString EventBurst(size_t count) {
  ByteString burst;
  for (size_t i = 0; i < count; ++i) {
    const ByteString frame =
        Frame(kEvent, {static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8)});
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  return burst;
}

void ExpectBurstInOrder(TestProtocol& client, size_t count) {
  // The count must match exactly, so a surplus event fails the wait just as a missing one does.
  ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == count; }, 10000ms));
  std::lock_guard lock(client.mutex);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(client.events[i],
              (Bytes{static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8)}))
        << i;
  }
}

TEST_F(ProtocolBaseTest, AnEventBurstBeyondTheQueueBoundPausesReadingAndLosesNothing) {
  Connect();
  // Set before the burst goes out, so the dispatcher stops in its first event and the queue can
  // only grow.
  client.hold_events = true;
  const size_t burst = 3 * ProtocolBase::kMaxQueuedEvents;
  peer.Send(EventBurst(burst));
  ASSERT_TRUE(WaitUntil([&] { return client.log.Count("reading paused") == 1; }));
  // Leaves time for the queue to outgrow its bound if reading had not really stopped.
  std::this_thread::sleep_for(100ms);
  // The rest waits in the socket; the queue holds no more than its bound.
  EXPECT_LE(client.QueuedEventCount(), ProtocolBase::kMaxQueuedEvents);
  client.hold_events = false;
  ExpectBurstInOrder(client, burst);
  EXPECT_EQ(client.CloseCount(), 0u);
  EXPECT_EQ(client.log.Count("event queue full sock"), 0);
}

TEST_F(ProtocolBaseTest, ARequestIsAnsweredWhileTheQueueIsFull) {
  Connect();
  client.hold_events = true;
  // The 500 events beyond the bound lie in front of the answer in the byte stream, so the network
  // thread has to read them before it can reach it.
  const size_t burst = ProtocolBase::kMaxQueuedEvents + 500;
  peer.Send(EventBurst(burst));
  ASSERT_TRUE(WaitUntil([&] { return client.log.Count("reading paused") == 1; }));
  std::thread script([&] {
    ByteString request;
    ASSERT_TRUE(peer.Receive(12, &request));
    peer.Send(Frame(kAnswer, ToBytes("abcdefghijkl")));
  });
  // The answer follows the 500 events still in the socket: they go to the reserve.
  Bytes answer;
  EXPECT_EQ(client.Request(5, &answer), 0);
  script.join();
  EXPECT_EQ(answer, ToBytes("abcdefghijkl"));
  // The reserve is as large as the queue itself, hence twice the bound while a request is waiting.
  EXPECT_LE(client.QueuedEventCount(), 2 * ProtocolBase::kMaxQueuedEvents);
  client.hold_events = false;
  ExpectBurstInOrder(client, burst);
  EXPECT_EQ(client.CloseCount(), 0u);
}

TEST_F(ProtocolBaseTest, ClosingEndsANetworkThreadPausedOnAFullQueue) {
  Connect();
  client.hold_events = true;
  peer.Send(EventBurst(ProtocolBase::kMaxQueuedEvents + 10));
  ASSERT_TRUE(WaitUntil([&] { return client.log.Count("reading paused") == 1; }));
  // Returns while the dispatcher is still held: the paused thread answers the close.
  client.CloseConnect();
  // Released only after CloseConnect has returned. Clearing it earlier would drain the queue and
  // end the pause that this test is about.
  client.hold_events = false;
  EXPECT_FALSE(client.IsConnected());
}

TEST_F(ProtocolBaseTest, TimeOutZeroSendsWithoutWaitingAndTheLateAnswerIsSkipped) {
  Connect();
  // Starts with a byte in it, so the check below proves that the request emptied it.
  Bytes answer = {0xEE};
  EXPECT_EQ(client.Request(0, &answer), 0);
  EXPECT_TRUE(answer.empty());
  ByteString request;
  ASSERT_TRUE(peer.Receive(12, &request));
  EXPECT_EQ(client.log.Count("Probe command will not wait for response"), 1);
  peer.Send(Concat({Frame(kAnswer, ToBytes("abcdefghijkl")), Frame(kEvent, {3, 3})}));
  // The event is sent right behind the late answer. Its arrival, without a complaint about an
  // unknown prefix, shows that the 12 payload bytes were consumed as a whole.
  ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == 1; }));
  EXPECT_EQ(client.log.Count("got exceptional event 0x41"), 1);
  EXPECT_EQ(client.log.Count("unknown prefix data"), 0);
}

TEST_F(ProtocolBaseTest, PeerClosingMidWaitEndsTheWaitAndNotifiesOnceOnAnotherThread) {
  Connect();
  std::thread script([&] {
    ByteString request;
    // The peer closes only after it has the whole request, so the loss falls into the wait for the
    // answer and not into the sending.
    ASSERT_TRUE(peer.Receive(12, &request));
    peer.CloseConnection();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Request(10), SDK_E_CONNECTION_CLOSED);
  const auto waited = std::chrono::steady_clock::now() - start;
  script.join();
  // The waiter notices within two 30 ms slices; the bound is loose for sanitizer builds.
  EXPECT_LT(waited, 1000ms);
  ASSERT_TRUE(WaitUntil([&] { return client.CloseCount() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
  // Leaves time for a second notification, which would make the count below 2.
  std::this_thread::sleep_for(100ms);
  std::lock_guard lock(client.mutex);
  EXPECT_EQ(client.close_threads.size(), 1u);
  EXPECT_NE(client.close_threads[0], boost::this_thread::get_id());
}

TEST_F(ProtocolBaseTest, OnlyOneCloserWinsWhenTwoThreadsDropTheConnectionAtOnce) {
  Connect();
  std::atomic<int> wins = 0;
  // Races with the network thread, which sees the peer's close on its own. Either may claim the
  // loss, so wins is 0 or 1, while the number of notifications must be 1 in both cases.
  std::thread keep_alive([&] { wins += client.ClaimConnectionLoss(SDK_E_ROLL_TIMEOUT) ? 1 : 0; });
  peer.CloseConnection();
  keep_alive.join();
  ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(client.CloseCount(), 1u);
  EXPECT_LE(wins.load(), 1);
}

TEST_F(ProtocolBaseTest, RequestFromInsideTheWaitsPumpIsRefusedAndSendsNothing) {
  Connect();
  // Neither success nor the expected error, so the test also fails if the hook never runs.
  int nested = 1;
  bool done = false;
  velmora::platform::ScopedPumpHook hook([&](velmora::platform::PumpKind) {
    if (!done) {
      // Set before the nested request, so a pump inside that request would not start another one.
      done = true;
      nested = client.Request(5);
    }
  });
  std::thread script([&] {
    ByteString request;
    ASSERT_TRUE(peer.Receive(12, &request));
    // Keeps the outer request waiting long enough to pump at least once before the answer ends it.
    std::this_thread::sleep_for(50ms);
    peer.Send(Frame(kAnswer, ToBytes("abcdefghijkl")));
  });
  EXPECT_EQ(client.Request(5), 0);
  script.join();
  EXPECT_EQ(nested, SDK_E_REENTRY);
  // The peer has already taken the 12 bytes of the outer request, so anything more would come from
  // the refused one.
  EXPECT_TRUE(peer.Silent(100));
}

TEST_F(ProtocolBaseTest, ReconnectJoinsTheOldThreadsAndServesTheNewConnection) {
  // A client that was never connected has nothing to reconnect to.
  TestProtocol fresh;
  EXPECT_EQ(fresh.ReConnect(), SDK_E_INIT_OBJECT);
  EXPECT_EQ(fresh.GetErrorDetail(), "Invalid m_Socket");

  Connect();
  ASSERT_EQ(client.ReConnect(), 0);
  EXPECT_TRUE(peer.SeesClose());
  ASSERT_TRUE(peer.Accept());
  peer.Send(Frame(kEvent, {5, 5}));
  ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == 1; }));
  // Dropping the old connection on purpose is not reported as a loss.
  EXPECT_EQ(client.CloseCount(), 0u);
}

TEST_F(ProtocolBaseTest, AnIdleConnectionSleepsUntilSomethingHappens) {
  Connect();
  // One event first proves that both threads are up; after the short pause they should be back in
  // their waits.
  peer.Send(Frame(kEvent, {1, 0}));
  ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == 1; }));
  std::this_thread::sleep_for(50ms);
  // Adds the sleeps of the network and dispatcher threads, looked up by thread name, so a renamed
  // thread would no longer be measured.
  auto sleeps = [] { return ThreadSleepCount("vm-net") + ThreadSleepCount("vm-dispatch"); };
  const long before = sleeps();
  std::this_thread::sleep_for(300ms);
  // Threads that looked at their flags every 30 ms would have slept some twenty times.
  EXPECT_LE(sleeps() - before, 2);

  // A new verdict on the peer is heard at once, though nothing arrives on the socket.
  const auto start = std::chrono::steady_clock::now();
  client.DeclarePeerDead();
  ASSERT_TRUE(WaitUntil([&] { return client.CloseCount() == 1; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_EQ(client.log.Count("Peer is treated as dead. Kick it out."), 1);
  EXPECT_TRUE(WaitUntil([&] { return client.log.Count("DispatcherThread end") == 1; }));
  EXPECT_TRUE(peer.SeesClose());
}

TEST_F(ProtocolBaseTest, TheConnectionOpensAgainAfterItsOwnerClosedItOrItWasLost) {
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"closed by its owner", [&] { client.CloseConnect(); }},
      {"lost", [&] { EXPECT_TRUE(client.ClaimConnectionLoss(SDK_E_ROLL_TIMEOUT)); }},
  };
  for (const auto& [how, end] : endings) {
    SCOPED_TRACE(how);
    Connect();
    end();
    ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    EXPECT_TRUE(peer.SeesClose());

    // The wake-up that ended the old threads does not end the new ones.
    Connect();
    // Events add up over both rounds, so the wait is for one more than before and not for a fixed
    // number.
    const size_t events = client.EventCount();
    peer.Send(Frame(kEvent, {4, 4}));
    ASSERT_TRUE(WaitUntil([&] { return client.EventCount() == events + 1; }));
    std::thread script([&] {
      ByteString request;
      ASSERT_TRUE(peer.Receive(12, &request));
      peer.Send(Frame(kAnswer, ToBytes("abcdefghijkl")));
    });
    Bytes answer;
    EXPECT_EQ(client.Request(5, &answer), 0);
    script.join();
    EXPECT_EQ(answer, ToBytes("abcdefghijkl"));
    EXPECT_TRUE(client.IsConnected());
    client.CloseConnect();
  }
  // Of the two endings only the lost connection notifies; the owner's close, and the one that
  // finishes each round, add nothing.
  EXPECT_EQ(client.CloseCount(), 1u);
}

TEST_F(ProtocolBaseTest, ClosingWhileFramesPourInEndsQuietly) {
  for (int round = 0; round < 10; ++round) {
    Connect();
    std::atomic<bool> stop = false;
    std::thread flood([&] {
      const ByteString frame = Frame(kEvent, {static_cast<uint8_t>(round), 0});
      // Bursts the dispatcher keeps up with, so the queue bound is never what ends it.
      while (!stop && peer.Send(Concat({frame, frame, frame, frame})))
        std::this_thread::sleep_for(200us);
    });
    const size_t events = client.EventCount();
    // Closing waits until an event of this round has been handled, so frames are known to be
    // flowing.
    ASSERT_TRUE(WaitUntil([&] { return client.EventCount() > events; }));
    // Shifts the close by 0 to 3 ms from round to round, so that it meets the stream at different
    // points.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
    client.CloseConnect();
    // Set after the close, so the peer is still sending while the connection goes down. The flood
    // also ends by itself once Send fails.
    stop = true;
    flood.join();
    EXPECT_FALSE(client.IsConnected());
  }
  // The owner's close is no loss, and no frame torn by it is taken for junk.
  EXPECT_EQ(client.CloseCount(), 0u);
  EXPECT_EQ(client.log.Count("unknown prefix data"), 0);
  EXPECT_EQ(client.log.Count("event queue full"), 0);
}

TEST(ProtocolConnectTest, FailuresAreReportedByKind) {
  ManualClock clock;
  TestProtocol client;
  EXPECT_EQ(client.OpenConnect("127.0.0.1", {}, false, 1), SDK_E_EMPTY_PORT_LIST);

  const uint16_t a = velmora::testing::UnusedPort();
  const uint16_t b = velmora::testing::UnusedPort();
  client.SetClock(&clock);
  {
    velmora::testing::ClockPusher push(clock, 500ms);
    EXPECT_EQ(client.OpenConnect("127.0.0.1", {a, b}, false, 1), SDK_E_TCP_CONNECT);
  }
  EXPECT_EQ(client.GetErrorDetail(), "127.0.0.1");
  // Each port tried is followed by a space, the last one too.
  EXPECT_EQ(client.GetErrorExtra(), std::to_string(a) + " " + std::to_string(b) + " ");

  // The pusher is gone by now, so a time-out of zero has to fail without any help from the clock.
  EXPECT_EQ(client.OpenConnect("127.0.0.1", {a}, false, 0), SDK_E_TCP_CONNECT);
}

TEST(ProtocolConnectTest, PortsThatAllRefuseFailAtOnceInsteadOfAfterTheTimeOut) {
  // A receiver starting again refuses every port: the caller hears it at once and tries again at
  // its own pace (the reconnection tries once a second). The clock stands still, so only an end
  // that does not wait for the time-out returns.
  ManualClock clock;
  TestProtocol client;
  client.SetClock(&clock);
  const uint16_t a = velmora::testing::UnusedPort();
  const uint16_t b = velmora::testing::UnusedPort();
  // Runs on another thread because a connect that waits on the stopped clock would never return.
  // The future is collected below in either case, which is why the clock is moved past the 10 s
  // first.
  auto result = std::async(std::launch::async, [&] {
    return client.OpenConnect("127.0.0.1", {a, b}, false, 10);
  });
  const bool returned = result.wait_for(10s) == std::future_status::ready;
  if (!returned)
    clock.Advance(11s);  // lets a connect that waits for its time-out end
  EXPECT_TRUE(returned) << "the connect waited for its time-out";
  EXPECT_EQ(result.get(), SDK_E_TCP_CONNECT);
  EXPECT_EQ(client.GetErrorExtra(), std::to_string(a) + " " + std::to_string(b) + " ");
}

TEST(ProtocolConnectTest, SilentListenerFailsTheHandshakeAndTheAnsweringPortWins) {
  ManualClock clock;
  TestProtocol client(/*handshake_needs_byte=*/true);
  client.SetClock(&clock);
  FakePeer silent;
  const uint16_t refused = velmora::testing::UnusedPort();
  {
    velmora::testing::ClockPusher push(clock, 500ms, [&] {
      EXPECT_TRUE(silent.Accept());
      std::this_thread::sleep_for(100ms);
    });
    // The silent port accepts the TCP connection but sends no 'K'. That handshake failure is
    // reported in preference to the refusal of the other port.
    EXPECT_EQ(client.OpenConnect("127.0.0.1", {refused, silent.port()}, false, 2),
              SDK_E_HANDSHAKE_FAILED);
  }

  FakePeer answering;
  // OpenConnect blocks until a handshake succeeds, so the greeting must come from another thread.
  // Refused and silent ports stand before the answering one and must not keep it from being
  // chosen.
  std::thread greet([&] {
    ASSERT_TRUE(answering.Accept());
    answering.Send({'K'});
  });
  EXPECT_EQ(client.OpenConnect("127.0.0.1", {refused, silent.port(), answering.port()}, false, 5),
            0);
  greet.join();
  EXPECT_TRUE(client.log.Count("OpenConnect use port# " + std::to_string(answering.port())) == 1);
}

TEST(ProtocolConnectTest, CloseConnectFromAnotherThreadEndsAConnectInProgress) {
  TestProtocol client(/*handshake_needs_byte=*/true);
  FakePeer silent;
  std::thread closer([&] {
    // Accepting first makes sure that the connect has reached the peer before it is closed.
    ASSERT_TRUE(silent.Accept());
    client.CloseConnect();
  });
  const auto start = std::chrono::steady_clock::now();
  // Far above the 2 s checked below, so only the close can have ended the connect in time.
  const int result = client.OpenConnect("127.0.0.1", {silent.port()}, false, 30);
  closer.join();
  // Which of the two depends on whether the socket was seen writable before the close.
  EXPECT_TRUE(result == SDK_E_HANDSHAKE_FAILED || result == SDK_E_TCP_CONNECT) << result;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
}

}  // namespace
