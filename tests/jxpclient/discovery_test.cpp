/*
 * Runs DeviceDiscover over real UDP sockets on loopback addresses. The fixture gives the client a
 * fixed interface list, which decides where probes go and which sources count as local. Answers
 * come either from a thread that sends crafted records from several 127.x addresses or from a
 * TestReceiver. The tests then read the result list and the client's log, where each dropped
 * datagram leaves its reason.
 */
#include <sys/socket.h>

#include <cstring>

#include "tests/jxpclient/cmd_client_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using platform::FixedNetworkInterfaces;
using platform::MakeIpv4;

// Binding to port 0 lets the system choose a port, which is read back while the probe still holds
// it. The probe ends with the function, so the caller can bind the number itself.
uint16_t FreeUdpPort() {
  platform::Socket probe(platform::OpenUdpSocket());
  platform::BindIpv4(probe.fd(), MakeIpv4(127, 0, 0, 1), 0);
  uint16_t port = 0;
  platform::LocalAddress(probe.fd(), nullptr, &port);
  return port;
}

// Sends datagrams to the sender's discovery port from a given loopback source address.
void SendFrom(platform::Ipv4Net source, uint16_t to_port, const Bytes& datagram) {
  // The bound source address is what the client sees as the sender, so one process can pose as
  // several devices. A failed ASSERT leaves only this function, and the caller goes on with its
  // next datagram.
  platform::Socket sock(platform::OpenUdpSocket());
  ASSERT_EQ(platform::BindIpv4(sock.fd(), source, 0), 0);
  ASSERT_EQ(platform::SendDatagram(sock.fd(), datagram.data(), datagram.size(),
                                   MakeIpv4(127, 0, 0, 1), to_port),
            static_cast<long>(datagram.size()));
}

// Builds a record of 128 bytes, the length the client accepts. The name is copied without a
// terminator and relies on the zeros behind it, so it must be shorter than the space after offset
// 16.
Bytes Record(const std::string& name) {
  Bytes record(128, 0);
  std::memcpy(record.data(), "QZPP", 4);
  record[8] = 0x04;  // control port 1047, big-endian
  record[9] = 0x17;
  std::memcpy(record.data() + 16, name.data(), name.size());
  return record;
}

class DiscoveryTest : public ::testing::Test {
 protected:
  // Loopback only: the "limited broadcast" goes to 127.0.0.1 itself and the one network is
  // 127.0.0.0/24.
  FixedNetworkInterfaces interfaces{{{MakeIpv4(127, 0, 0, 1), MakeIpv4(255, 255, 255, 0)}},
                                    MakeIpv4(127, 0, 0, 1)};
  // Declared after interfaces and therefore destroyed before it, so the list outlives the client
  // that was given its address.
  RecordingClient client;
  std::atomic<bool> stop{false};
  void SetUp() override { client.SetNetworkInterfaces(&interfaces); }
};

TEST_F(DiscoveryTest, AcceptsEachSourceOnceAndDropsForeignDatagrams) {
  const uint16_t port = FreeUdpPort();
  std::vector<DeviceRecord> found;
  // Stands at the directed broadcast address of the one network to see the sender's probe, so
  // the answers go out only once the sender is listening.
  platform::Socket watcher(platform::OpenUdpSocket());
  // Must come before the bind to have an effect on it. It lets the watcher and the client hold the
  // same port number at once.
  ASSERT_EQ(platform::SetIntOption(watcher.fd(), SOL_SOCKET, SO_REUSEADDR, 1), 0);
  ASSERT_EQ(platform::BindIpv4(watcher.fd(), MakeIpv4(127, 0, 0, 255), port), 0);
  std::thread answers([&] {
    EXPECT_EQ(platform::WaitReadable(watcher.fd(), 5000), 1);
    SendFrom(MakeIpv4(127, 0, 0, 2), port, Record("first"));
    // Same source with another name: the result must keep "first", which shows that the address
    // decides and not the content.
    SendFrom(MakeIpv4(127, 0, 0, 2), port, Record("again"));
    SendFrom(MakeIpv4(127, 0, 1, 5), port, Record("other subnet"));
    // The short and long records have 127 and 129 bytes, one off on each side, with a correct
    // header.
    Bytes short_record = Record("short");
    short_record.pop_back();
    SendFrom(MakeIpv4(127, 0, 0, 3), port, short_record);
    Bytes long_record = Record("long");
    long_record.push_back(0);
    SendFrom(MakeIpv4(127, 0, 0, 4), port, long_record);
    Bytes foreign = Record("foreign");
    std::memcpy(foreign.data(), "ABCD", 4);
    SendFrom(MakeIpv4(127, 0, 0, 5), port, foreign);
    // A good record at the end shows that the dropped ones before it did not end the search.
    SendFrom(MakeIpv4(127, 0, 0, 6), port, Record("second"));
    // Gives the client time to read what is still queued before the flag ends the search.
    std::this_thread::sleep_for(300ms);
    stop = true;
  });
  EXPECT_EQ(client.DeviceDiscover(&found, &stop, false, port, port, 10), 0);
  // The thread uses locals of this test by reference, and destroying a std::thread that was not
  // joined would end the program.
  answers.join();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Name(), "first");
  EXPECT_EQ(found[0].control_port, 1047);
  EXPECT_EQ(found[1].Name(), "second");
  EXPECT_EQ(client.log.Count("DeviceDiscover got duplicate IP 127.0.0.2"), 1);
  EXPECT_EQ(client.log.Count("DeviceDiscover got out of subnet IP: 127.0.1.5"), 1);
  EXPECT_EQ(client.log.Count("DeviceDiscover header mismatch 127 0x51"), 1);
  EXPECT_EQ(client.log.Count("DeviceDiscover header mismatch 129 0x51"), 1);
  // Here the length is right and the first byte is wrong: 0x41 is 'A', while the 0x51 in the two
  // lines above is the 'Q' of a good header.
  EXPECT_EQ(client.log.Count("DeviceDiscover header mismatch 128 0x41"), 1);
  EXPECT_EQ(client.log.Count("DeviceDiscover candidate broadcast subnet: 127.0.0.255"), 1);
}

TEST_F(DiscoveryTest, FindsTheTestReceiverAndStopsAtTheFirstAnswer) {
  TestReceiver receiver;
  ASSERT_EQ(receiver.Start(), 0);
  FixedNetworkInterfaces loopback{{{MakeIpv4(127, 0, 0, 1), MakeIpv4(255, 0, 0, 0)}},
                                  MakeIpv4(127, 255, 255, 255)};
  client.SetNetworkInterfaces(&loopback);
  std::vector<DeviceRecord> found;
  const uint16_t port = receiver.discovery_port();
  // No stop flag is passed. The third argument, false in the other tests, makes the first answer
  // end the search.
  EXPECT_EQ(client.DeviceDiscover(&found, nullptr, true, port, port, 5), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name(), "Velmora Test Receiver");
  EXPECT_EQ(found[0].control_port, receiver.control_port());
  EXPECT_EQ(found[0].ProtocolVersion(), 298);
  EXPECT_GE(receiver.DiscoveryProbes(), 1u);
}

TEST_F(DiscoveryTest, BusyPortsTimeOutZeroAndAnEmptyRange) {
  // Held without SO_REUSEADDR, so the sender cannot share it.
  platform::Socket busy(platform::OpenUdpSocket());
  ASSERT_EQ(platform::BindIpv4(busy.fd(), platform::kIpv4Any, 0), 0);
  uint16_t port = 0;
  platform::LocalAddress(busy.fd(), nullptr, &port);
  // Starts with one element, so a list left alone and a list cleared can be told apart below.
  std::vector<DeviceRecord> found(1);
  EXPECT_EQ(client.DeviceDiscover(&found, nullptr, false, port, port, 1), SDK_E_UDP_PORT_RANGE);
  EXPECT_EQ(client.GetErrorDetail(),
            "[" + std::to_string(port) + ", " + std::to_string(port) + "]");
  EXPECT_EQ(found.size(), 1u) << "the list is untouched when no socket was set up";
  // A range whose first port lies above its last holds no port to try, and gives the same error as
  // a range of busy ports.
  EXPECT_EQ(client.DeviceDiscover(&found, nullptr, false, 2, 1, 1), SDK_E_UDP_PORT_RANGE);

  const uint16_t free_port = FreeUdpPort();
  const auto start = std::chrono::steady_clock::now();
  // A time of zero is still a successful search: it returns 0 quickly and clears the old element.
  EXPECT_EQ(client.DeviceDiscover(&found, nullptr, false, free_port, free_port, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace velmora::testing
