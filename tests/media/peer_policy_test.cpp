// Who the media server serves: the allowed receivers and loopback, checked on every connection.
#include "platform/webling/peer_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/webling/limited_server.h"
#include "tests/media/http_test_client.h"

namespace velmora::platform::webling {
namespace {

// The result is in network byte order, as inet_pton stores it and as sin_addr expects it.
uint32_t V4(const char* text) {
  in_addr address{};
  EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
  return address.s_addr;
}

sockaddr_storage Peer(const char* text) {
  sockaddr_storage peer{};
  // A colon occurs in IPv6 text but not in dotted IPv4, so it selects the address family.
  if (std::strchr(text, ':')) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(peer);
    v6.sin6_family = AF_INET6;
    EXPECT_EQ(::inet_pton(AF_INET6, text, &v6.sin6_addr), 1) << text;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(peer);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = V4(text);
  }
  return peer;
}

// Permissions are counted per address. The receiver allowed twice and revoked once stays admitted,
// while the one allowed and revoked once is out.
TEST(PeerPolicyTest, AdmitsLoopbackAndEachAllowedReceiverUntilItsLastRevocation) {
  PeerPolicy policy;
  policy.Allow(V4("192.168.1.20"));
  policy.Allow(V4("192.168.1.20"));  // a second session with the same receiver
  policy.Allow(V4("10.0.0.7"));
  EXPECT_TRUE(policy.Revoke(V4("10.0.0.7")));
  EXPECT_TRUE(policy.Revoke(V4("192.168.1.20")));
  // Revoking an address that was never allowed reports false.
  EXPECT_FALSE(policy.Revoke(V4("10.0.0.8")));

  // IPv4-mapped IPv6 peers must get the same answer as the plain IPv4 address inside them, for
  // receivers and loopback alike.
  const struct {
    const char* peer;
    bool admitted;
  } cases[] = {
      {"127.0.0.1", true},        {"127.4.5.6", true},           {"::1", true},
      {"192.168.1.20", true},     {"::ffff:192.168.1.20", true}, {"10.0.0.7", false},
      {"192.168.1.21", false},    {"::ffff:10.0.0.7", false},    {"fe80::1", false},
      {"::ffff:127.0.0.1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(policy.Admits(Peer(c.peer)), c.admitted) << c.peer;
  // This takes back the second of the two permissions, and the address is refused from here on.
  EXPECT_TRUE(policy.Revoke(V4("192.168.1.20")));
  EXPECT_FALSE(policy.Admits(Peer("192.168.1.20")));
}

TEST(PeerPolicyTest, TheServerAnswersARefusedPeerWith403) {
  LimitedServer server(ServerLimits{});
  // The filter turns away one loopback address, so the test can play both a refused and an
  // accepted peer by choosing its source address.
  server.SetPeerFilter([](const sockaddr_storage& peer) {
    return reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr != V4("127.0.0.2");
  });
  // This handler answers whatever reaches it with "ok", so a 403 with an empty body shows that the
  // refused request was stopped before it.
  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_content("ok", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Binding on this thread makes the port known before the listener thread starts.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread listener([&] { server.listen_after_bind(); });
  // Requests wait until the accept loop on the other thread is up.
  while (!server.is_running())
    std::this_thread::yield();
  const auto p = static_cast<uint16_t>(port);
  const testing::RawHttpResponse refused = testing::SendRequest(p, "GET", "/", "", "127.0.0.2");
  EXPECT_EQ(refused.status, 403);
  EXPECT_TRUE(refused.body.empty());
  EXPECT_EQ(testing::SendRequest(p, "GET", "/", "", "127.0.0.3").body, "ok");
  // listen_after_bind blocks its thread while the server runs, so the stop has to come before the
  // join.
  server.StopAll();
  listener.join();
}

}  // namespace
}  // namespace velmora::platform::webling
