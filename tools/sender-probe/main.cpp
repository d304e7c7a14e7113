// velmora-sender-probe: the sender's control client in a few steps, for trying a receiver by
// hand: find it by discovery on the loopback network, connect, read its record and
// capabilities, and log in.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "JXSClientSDK/JXPClient/CmdClient.h"
#include "platform/core/terminal_text.h"

namespace {

void PrintHelp() {
  std::puts(
      "Usage: velmora-sender-probe --discovery-port PORT [--login-code CODE] [--user NAME]\n"
      "Finds a receiver on the loopback network (127.0.0.0/8) by discovery on PORT, connects\n"
      "to it, reads its record and capabilities and logs in with CODE (default 1234).");
}

// Flushed so that each step is visible while the next one is still waiting for the network.
void Step(const char* text) {
  std::printf("sender: %s\n", text);
  std::fflush(stdout);
}

}  // namespace

// Runs the steps in a fixed order, each needing the one before: search, connect, query, log in.
// Exits with 0 for an accepted login or --help, 1 when a step fails or the login is refused, and 2
// for a bad command line.
int main(int argc, char** argv) {
  // A value below 0 marks the port as not given; a parsed port is at least 1.
  long discovery_port = -1;
  std::string login_code = "1234";
  std::string user = "velmora-sender-probe";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only looks ahead: the branches that use the value step i past it themselves. For the last
    // argument it is "", so it is never null.
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    } else if (arg == "--discovery-port") {
      char* end = nullptr;
      discovery_port = std::strtol(value, &end, 10);
      // A missing value, trailing characters as in "1047x" and numbers outside the port range are
      // all refused.
      if (!*value || *end || discovery_port < 1 || discovery_port > 65535) {
        std::fprintf(stderr, "velmora-sender-probe: bad port: %s\n", value);
        return 2;
      }
      ++i;
    } else if (arg == "--login-code") {
      login_code = value;
      ++i;
    } else if (arg == "--user") {
      user = value;
      ++i;
    } else {
      std::fprintf(stderr, "velmora-sender-probe: unknown option %s (see --help)\n", arg.c_str());
      return 2;
    }
  }
  if (discovery_port < 0) {
    PrintHelp();
    return 2;
  }

  using velmora::platform::MakeIpv4;
  // Loopback only: probes go to the loopback broadcast address and nowhere else.
  velmora::platform::FixedNetworkInterfaces loopback(
      {{MakeIpv4(127, 0, 0, 1), MakeIpv4(255, 0, 0, 0)}}, MakeIpv4(127, 255, 255, 255));
  // Created after loopback and therefore destroyed before it, so the interfaces outlive the client
  // that was given a pointer to them.
  CmdClient client;
  client.SetNetworkInterfaces(&loopback);

  Step("searching for receivers on the loopback network");
  std::vector<DeviceRecord> found;
  const auto port = static_cast<uint16_t>(discovery_port);
  // The same port as both ends of the range searches just that one. A search that works but finds
  // nobody ends the run too, which front() below relies on.
  if (client.DeviceDiscover(&found, nullptr, true, port, port, 3) < 0 || found.empty()) {
    std::printf("sender: no receiver answered (%s)\n", client.GetErrorText().c_str());
    return 1;
  }
  const DeviceRecord& receiver = found.front();
  const std::string address = velmora::platform::FormatIpv4(receiver.address);
  std::printf("sender: found \"%s\" at %s, control port %u, protocol %u\n",
              velmora::platform::EscapeForTerminal(receiver.Name()).c_str(), address.c_str(),
              receiver.control_port, receiver.ProtocolVersion());

  // Tries only the control port that the receiver gave in its discovery record.
  if (client.OpenConnect(address, {receiver.control_port}, 5) < 0) {
    std::printf("sender: connect failed: %s\n", client.GetErrorText().c_str());
    return 1;
  }
  Step("connected (keep-alive handshake done)");
  DeviceRecord record;
  DeviceCap cap;
  // The capabilities are asked for only once the record query has succeeded.
  if (client.ConnectToDeviceThruIP(&record) < 0 || client.GetDeviceCap(&cap) < 0) {
    std::printf("sender: receiver queries failed: %s\n", client.GetErrorText().c_str());
    return 1;
  }
  std::printf("sender: receiver screen %ux%u, H.264 %s\n", cap.head.w, cap.head.h,
              client.SupportsH264() ? "yes" : "no");
  // Three outcomes: negative when the exchange failed, 0 when the receiver refused the code,
  // positive when it accepted.
  const int answer = client.Login(user, login_code);
  if (answer < 0) {
    std::printf("sender: login failed: %s\n", client.GetErrorText().c_str());
    return 1;
  }
  std::printf("sender: login %s\n", answer ? "accepted" : "refused (wrong login code)");
  // A refused login still closes the connection in the normal way; only the exit status differs.
  client.CloseConnect();
  return answer ? 0 : 1;
}
