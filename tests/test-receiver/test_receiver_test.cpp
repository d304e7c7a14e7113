/*
 * Exercises the test receiver over real loopback sockets, once as a separate program started
 * through popen and once as an object inside the test process. The program tests learn what they
 * need from its printed text, such as the discovery port on its first line. The in-process tests
 * call Start before they ask for a port, then talk to the receiver through the small socket
 * helpers. Waits are bounded by timeouts, so a silent receiver fails a test instead of hanging it
 * on a socket.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tools/test-receiver/test_receiver.h"

namespace {

using namespace velmora;
using test_receiver::Bytes;
using test_receiver::TestReceiver;

const platform::Ipv4Net kLoopback = platform::MakeIpv4(127, 0, 0, 1);

// A raw TCP connection to a receiver port.
platform::Socket ConnectTo(uint16_t port) {
  // A failed connect is only recorded, because gtest's fatal assertions cannot be used in a
  // function that returns a value. The socket comes back either way, and the caller's asserted
  // send is what ends the test.
  platform::Socket sock(platform::OpenTcpSocket());
  EXPECT_EQ(platform::StartConnect(sock.fd(), kLoopback, port), 0);
  return sock;
}

// Makes a single send and treats a short write as failure. That is enough for the few bytes of
// these messages; a large payload would need a loop.
bool SendAll(int fd, const std::string& bytes) {
  return platform::SendBytes(fd, bytes.data(), bytes.size(), 0) == static_cast<long>(bytes.size());
}

// Returns what arrived before n bytes, a timeout, a close or an error, so a short result does not
// say which of these ended it. The timeout starts anew for each wait, so slow trickling data can
// take longer than timeout_ms in total.
std::string ReceiveUpTo(int fd, size_t n, int timeout_ms = 3000) {
  std::string out;
  while (out.size() < n && platform::WaitReadable(fd, timeout_ms) > 0) {
    char buffer[256];
    const long got = platform::RecvBytes(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (got <= 0)
      break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

TEST(TestReceiverProgramTest, HelpListsItsFlags) {
  // The macro has to be a string literal, since the flags are joined to it by literal
  // concatenation.
  FILE* pipe = popen(VELMORA_TEST_RECEIVER_PROGRAM " --help", "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[512];
  // Reading to the end of the output before pclose lets the program write its whole text and exit
  // by itself; closing the pipe early could break its exit status.
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    text.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0);
  for (const char* flag : {"--bind", "--control-port", "--image-port", "--discovery-port",
                           "--login-code", "--protocol-version", "--screen", "--answer",
                           "--codings", "--split-positions", "--media-play", "--media-port"})
    EXPECT_NE(text.find(flag), std::string::npos) << flag;
  EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << "the default bind address";
}

// The switches a newcomer tries the sender's split positions and media play with: the record
// the program answers discovery with announces both and a media server port.
TEST(TestReceiverProgramTest, AnnouncesSplitPositionsAndMediaPlayWhenAsked) {
  // Nothing in the test tells the program to stop, so the reading loop at the end relies on the
  // program exiting by itself.
  FILE* pipe = popen(VELMORA_TEST_RECEIVER_PROGRAM
                     " --split-positions --media-play --codings 2,4 --seconds 5 --quiet",
                     "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  // Blocks until the program has printed its first line, which also holds the test back until the
  // port is known.
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  unsigned discovery_port = 0;
  const char* at = std::strstr(line, "discovery port ");
  ASSERT_NE(at, nullptr) << line;
  ASSERT_EQ(std::sscanf(at, "discovery port %u", &discovery_port), 1) << line;

  platform::Socket probe(platform::OpenUdpSocket());
  ASSERT_EQ(platform::BindIpv4(probe.fd(), kLoopback, 0), 0);
  ASSERT_EQ(platform::SetIntOption(probe.fd(), SOL_SOCKET, SO_BROADCAST, 1), 0);
  ASSERT_EQ(platform::SendDatagram(probe.fd(), "JXPS", 4, platform::MakeIpv4(127, 255, 255, 255),
                                   static_cast<uint16_t>(discovery_port)),
            4);
  ASSERT_EQ(platform::WaitReadable(probe.fd(), 3000), 1);
  uint8_t record[200];
  // The buffer is larger than the expected 128 bytes, so an overlong record shows up as a wrong
  // length instead of being cut to fit.
  ASSERT_EQ(platform::RecvDatagram(probe.fd(), record, sizeof record, nullptr, nullptr), 128);
  // The feature text: the second flag after the blank is media play, the seventh split
  // positions.
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 56), "QZELM 0100001");
  // The port is stored high byte first: 4 * 256 + 17 = 1041.
  EXPECT_EQ(record[12] << 8 | record[13], 1041);
  while (std::fgets(line, sizeof line, pipe)) {
  }
  EXPECT_EQ(pclose(pipe), 0);
}

TEST(TestReceiverTest, HandshakesThenReportsAFrameItCannotReadAndCloses) {
  TestReceiver receiver;
  ASSERT_EQ(receiver.Start(), 0);
  platform::Socket sender = ConnectTo(receiver.control_port());
  ASSERT_TRUE(SendAll(sender.fd(), "jxpaliveROCK"));
  EXPECT_EQ(ReceiveUpTo(sender.fd(), 12), "jxpaliveROLL");
  // The length is given because the bytes contain zeros: 6 letters, 2 zeros and 0x42 make 9. Built
  // from the literal alone, the string would end after "jxpcmd".
  ASSERT_TRUE(SendAll(sender.fd(), std::string("jxpcmd\0\0\x42", 9)));
  // An empty result could also be a timeout, so the wait for no connection below is what confirms
  // the close.
  EXPECT_EQ(ReceiveUpTo(sender.fd(), 1), "") << "the receiver closes the connection";
  ASSERT_TRUE(receiver.WaitForNoConnection(3000));
  const auto errors = receiver.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "frame: unknown code 0x42");
}

TEST(TestReceiverTest, ImageConnectionsAreHandedToTheHandler) {
  TestReceiver receiver;
  std::mutex mutex;
  std::string received;
  receiver.SetImageConnectionHandler([&](platform::Socket connection) {
    // Reads before taking the lock, so the polling loop below is not held up while the bytes
    // arrive.
    const std::string bytes = ReceiveUpTo(connection.fd(), 5);
    std::lock_guard lock(mutex);
    received = bytes;
  });
  ASSERT_EQ(receiver.Start(), 0);
  platform::Socket sender = ConnectTo(receiver.image_port());
  ASSERT_TRUE(SendAll(sender.fd(), "jxpib"));
  // Polls up to 300 times with 10 ms between, about 3 seconds. The inner block releases the lock
  // before the sleep so that the handler can store its result.
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!received.empty())
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(received, "jxpib");
}

TEST(TestReceiverTest, AnswersDiscoveryProbesWithItsRecord) {
  TestReceiver receiver;
  ASSERT_EQ(receiver.Start(), 0);
  platform::Socket probe(platform::OpenUdpSocket());
  ASSERT_EQ(platform::BindIpv4(probe.fd(), kLoopback, 0), 0);
  ASSERT_EQ(platform::SetIntOption(probe.fd(), SOL_SOCKET, SO_BROADCAST, 1), 0);
  ASSERT_EQ(platform::SendDatagram(probe.fd(), "JXPS", 4, platform::MakeIpv4(127, 255, 255, 255),
                                   receiver.discovery_port()),
            4);
  ASSERT_EQ(platform::WaitReadable(probe.fd(), 3000), 1);
  uint8_t record[200];
  ASSERT_EQ(platform::RecvDatagram(probe.fd(), record, sizeof record, nullptr, nullptr), 128);
  EXPECT_EQ(std::memcmp(record, "QZPP", 4), 0);
  // Compares raw memory, so the record must hold the address in the same byte order as Ipv4Net.
  EXPECT_EQ(std::memcmp(record + 4, &kLoopback, 4), 0);
  EXPECT_EQ(record[8] << 8 | record[9], receiver.control_port());
  // High byte first again: 1 * 256 + 42 = 298.
  EXPECT_EQ(record[88] << 8 | record[89], 298);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 16), "Velmora Test Receiver");
}

}  // namespace
