/*
 * Sets up one loopback receiver with its image server and a facade that connects to it. Port
 * numbers are read from the running receiver, so it must be started before a facade is made or a
 * login tried. Frame queries work on the list the receiver returns, which lets tests compare
 * counts before and after a call.
 */
#include "tests/facade/facade_fixture.h"

#include <thread>

#include "platform/net/socket.h"

namespace velmora::testing {

void FacadeTest::StartReceiver(ReceiverConfig config) {
  // A receiver being replaced goes before its image side: its threads may still serve it.
  receiver.reset();
  image.reset();
  image = std::make_unique<test_receiver::ImageStreamServer>(config.width, config.height);
  receiver = std::make_unique<TestReceiver>(config);
  receiver->SetImageConnectionHandler(image->Handler());
  ASSERT_EQ(receiver->Start(), 0);
}

void FacadeTest::MakeFacade() {
  facade = std::make_unique<TestFacade>();
  facade->SetControlPorts({receiver->control_port()});
}

int FacadeTest::Login(const std::string& code) {
  // A test that made its own facade, perhaps with other ports, keeps it.
  if (!facade)
    MakeFacade();
  return facade->Login(receiver->address(), "presenter", code);
}

std::vector<int> FacadeTest::Commands(size_t from, const std::set<int>& codes) {
  std::vector<int> out;
  const std::vector<Frame> frames = receiver->Frames();
  for (size_t i = from; i < frames.size(); ++i) {
    if (frames[i].kind != Frame::Kind::kCommand)
      continue;
    if (codes.empty() || codes.count(frames[i].code))
      out.push_back(frames[i].code);
  }
  return out;
}

Bytes FacadeTest::LastPayload(uint8_t code) {
  const std::vector<Frame> frames = receiver->Frames();
  // Searches from the end, so a repeated command yields its newest payload; no match gives empty
  // bytes.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (it->kind == Frame::Kind::kCommand && it->code == code)
      return it->payload;
  return {};
}

uint16_t UnusedTcpPort() {
  // Port 0 lets the system choose; `closing` gives the port up again on return.
  const int fd = platform::ListenTcp(platform::MakeIpv4(127, 0, 0, 1), 0, 1);
  uint16_t port = 0;
  platform::LocalAddress(fd, nullptr, &port);
  platform::Socket closing(fd);
  return port;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check catches a condition that came true during the final sleep.
  return done();
}

}  // namespace velmora::testing
