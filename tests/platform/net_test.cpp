/*
 * Runs the socket wrappers, the wake event and the interface list against the real network stack
 * over loopback. Ports are chosen by the system and read back with PortOf, so tests do not collide
 * on fixed numbers. The connection tests follow one order: listen, connect, accept, then act on
 * one end and observe the other. Errors come back as negative errno values.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "platform/net/interfaces.h"
#include "platform/net/socket.h"
#include "platform/net/wake_event.h"

namespace {

using namespace velmora::platform;

const Ipv4Net kLoopback = MakeIpv4(127, 0, 0, 1);

uint16_t PortOf(int fd) {
  uint16_t port = 0;
  LocalAddress(fd, nullptr, &port);
  return port;
}

TEST(Ipv4Test, DottedTextRoundTripsAndRejectsJunk) {
  EXPECT_EQ(ParseIpv4("127.0.0.1"), kLoopback);
  EXPECT_EQ(FormatIpv4(MakeIpv4(192, 168, 1, 255)), "192.168.1.255");
  for (const char* bad : {"", "1.2.3", "256.1.1.1", "1.2.3.4.5", "a.b.c.d", "127.0.0.1 "})
    EXPECT_FALSE(ParseIpv4(bad).has_value()) << bad;
}

TEST(SocketTest, RefusedConnectPollsWritableButReportsItsError) {
  Socket probe(OpenTcpSocket());
  // Port 0 lets the system pick a free port. Closing the probe leaves that port without a
  // listener, so the connect below is refused.
  ASSERT_EQ(BindIpv4(probe.fd(), kLoopback, 0), 0);
  const uint16_t closed_port = PortOf(probe.fd());
  probe.Reset();

  Socket sock(OpenTcpSocket());
  ASSERT_TRUE(sock.valid());
  ASSERT_EQ(SetNonBlocking(sock.fd(), true), 0);
  const int started = StartConnect(sock.fd(), kLoopback, closed_port);
  // The refusal may arrive during the connect call or after it. In the second case the socket
  // turns writable although it failed, so only ConnectError tells the outcome.
  if (started == 0) {
    EXPECT_EQ(WaitWritable(sock.fd(), 2000), 1);
    EXPECT_EQ(ConnectError(sock.fd()), -ECONNREFUSED);
  } else {
    EXPECT_EQ(started, -ECONNREFUSED);
  }
}

TEST(SocketTest, SendToAClosedPeerFailsWithoutSignalAndShutdownWakesAReader) {
  Socket listener(ListenTcp(kLoopback, 0, 4));
  ASSERT_TRUE(listener.valid());
  Socket client(OpenTcpSocket());
  // Succeeds before the accept because the system completes the connection into the listener's
  // queue.
  ASSERT_EQ(StartConnect(client.fd(), kLoopback, PortOf(listener.fd())), 0);
  Socket server(AcceptConnection(listener.fd(), 2000, nullptr, nullptr));
  ASSERT_GT(server.fd(), 0);

  // A blocked reader returns once the socket is shut down.
  long read_result = 1;
  std::thread reader([&] {
    uint8_t byte;
    read_result = RecvBytes(client.fd(), &byte, 1, 0);
  });
  // Gives the reader time to block, so that the shutdown really has something to wake.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ShutdownBoth(client.fd()), 0);
  reader.join();
  EXPECT_EQ(read_result, 0);

  // Writing to a connection the peer has closed gives an error, not SIGPIPE.
  client.Reset();
  const uint8_t data[4096] = {};
  long sent = 0;
  // The first send may still succeed, since the closed peer's reset arrives only afterwards. The
  // loop goes on until a send reports the error.
  for (int i = 0; i < 50 && sent >= 0; ++i) {
    sent = SendBytes(server.fd(), data, sizeof data, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(sent == -EPIPE || sent == -ECONNRESET) << sent;
}

TEST(WakeEventTest, ASignalEndsAnUnlimitedWaitAndHoldsUntilCleared) {
  Socket listener(ListenTcp(kLoopback, 0, 4));
  ASSERT_TRUE(listener.valid());
  Socket client(OpenTcpSocket());
  ASSERT_EQ(StartConnect(client.fd(), kLoopback, PortOf(listener.fd())), 0);
  Socket server(AcceptConnection(listener.fd(), 2000, nullptr, nullptr));
  ASSERT_GT(server.fd(), 0);
  WakeEvent wake;
  ASSERT_TRUE(wake.valid());

  // A silent socket: only the signal from another thread ends the wait.
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake.Signal();
  });
  EXPECT_EQ(wake.WaitReadable(client.fd(), -1), WakeEvent::kWoken);
  signaller.join();
  // Still signalled, and ahead of a socket that is readable too.
  const uint8_t byte = 7;
  ASSERT_EQ(SendBytes(server.fd(), &byte, 1, 0), 1);
  EXPECT_EQ(wake.WaitReadable(client.fd(), -1), WakeEvent::kWoken);
  wake.Clear();
  // With the signal cleared, the byte that was already waiting is reported.
  EXPECT_EQ(wake.WaitReadable(client.fd(), -1), 1);
  uint8_t got = 0;
  ASSERT_EQ(RecvBytes(client.fd(), &got, 1, 0), 1);
  // The byte has been read, so the wait runs out after 10 ms and gives 0.
  EXPECT_EQ(wake.WaitReadable(client.fd(), 10), 0);
  EXPECT_EQ(wake.WaitReadable(-1, 10), -EBADF);
}

TEST(SocketTest, OversizedDatagramReportsItsFullLength) {
  Socket a(OpenUdpSocket());
  Socket b(OpenUdpSocket());
  ASSERT_EQ(BindIpv4(a.fd(), kLoopback, 0), 0);
  ASSERT_EQ(BindIpv4(b.fd(), kLoopback, 0), 0);
  // One byte more than the 128-byte receive buffer, so the returned 129 tells the caller that the
  // datagram was cut.
  const uint8_t big[129] = {'Q', 'Z', 'P', 'P'};
  ASSERT_EQ(SendDatagram(a.fd(), big, sizeof big, kLoopback, PortOf(b.fd())), 129);
  ASSERT_EQ(WaitReadable(b.fd(), 2000), 1);
  uint8_t buffer[128];
  Ipv4Net source = 0;
  uint16_t source_port = 0;
  EXPECT_EQ(RecvDatagram(b.fd(), buffer, sizeof buffer, &source, &source_port), 129);
  EXPECT_EQ(source, kLoopback);
  EXPECT_EQ(source_port, PortOf(a.fd()));
  // The part that did not fit is dropped, not kept for the next call, which finds nothing and
  // returns without waiting.
  EXPECT_EQ(RecvDatagram(b.fd(), buffer, sizeof buffer, nullptr, nullptr), -EAGAIN);
}

TEST(NetworkInterfacesTest, SystemListHoldsTheLoopbackAddress) {
  std::vector<Ipv4InterfaceAddress> list;
  ASSERT_EQ(SystemNetworkInterfaces::Instance().List(&list), 0);
  bool loopback = false;
  for (const auto& item : list)
    loopback = loopback || item.address == kLoopback;
  EXPECT_TRUE(loopback);
  EXPECT_EQ(SystemNetworkInterfaces::Instance().LimitedBroadcast(), 0xFFFFFFFFu);
}

}  // namespace
